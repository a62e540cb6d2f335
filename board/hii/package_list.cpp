/*
 * Turns the packed bytes of a HII package list into separate packages that can be looked up and
 * replaced, and packs them again. Decoding splits the list in two: string packages become
 * StringPackage objects, while the others stay raw bodies with their type. Update and
 * AddDevicePath change these two groups in memory, and encoding writes them one after the other
 * behind a list header.
 */
#include "board/hii/package_list.h"

#include <algorithm>
#include <cstring>

#include "board/hii/bytes.h"

namespace board {
namespace {

void AppendPackage(std::vector<UINT8>& bytes, UINT8 type, std::span<const UINT8> body) {
  const EFI_HII_PACKAGE_HEADER header{static_cast<UINT32>(sizeof(header) + body.size()), type};
  AppendBytes(bytes, RawBytes(&header));
  AppendBytes(bytes, body);
}

// Language tags are ASCII.
constexpr char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool SameLetter(char a, char b) { return Lower(a) == Lower(b); }

}  // namespace

std::optional<PackageList> PackageList::Decode(const EFI_HII_PACKAGE_LIST_HEADER& list) {
  if (list.PackageLength < sizeof(list)) return std::nullopt;
  PackageList decoded;
  std::memcpy(&decoded.guid_, &list, sizeof(EFI_GUID));
  std::span rest(reinterpret_cast<const UINT8*>(&list + 1), list.PackageLength - sizeof(list));
  while (!rest.empty()) {
    EFI_HII_PACKAGE_HEADER header;
    if (rest.size() < sizeof(header)) return std::nullopt;
    std::memcpy(&header, rest.data(), sizeof(header));
    // A length of 0 would keep the loop in place, and one beyond the remaining bytes would read
    // outside the list.
    if (header.Length < sizeof(header) || header.Length > rest.size()) return std::nullopt;
    // The end package is not kept, since EncodeTo writes one itself. A list that runs out exactly
    // at a package boundary is accepted without it.
    if (header.Type == EFI_HII_PACKAGE_END) break;

    const auto package = rest.first(header.Length);
    if (header.Type == EFI_HII_PACKAGE_STRINGS) {
      std::optional<StringPackage> strings = StringPackage::Decode(package);
      if (!strings) return std::nullopt;
      decoded.strings_.push_back(std::move(*strings));
    } else {
      decoded.others_.push_back({static_cast<UINT8>(header.Type), {package.begin() + sizeof(header), package.end()}});
    }
    rest = rest.subspan(package.size());
  }
  return decoded;
}

void PackageList::EncodeTo(std::vector<UINT8>& bytes) {
  const size_t start = bytes.size();
  bytes.resize(start + sizeof(EFI_HII_PACKAGE_LIST_HEADER));
  for (const Package& package : others_) AppendPackage(bytes, package.type, package.body);
  for (StringPackage& package : strings_) AppendBytes(bytes, package.Encoded());
  AppendPackage(bytes, EFI_HII_PACKAGE_END, {});
  // The total is known only now. It counts from `start`, because `bytes` may already hold
  // something else.
  const EFI_HII_PACKAGE_LIST_HEADER header{guid_, static_cast<UINT32>(bytes.size() - start)};
  std::memcpy(&bytes[start], &header, sizeof(header));
}

void PackageList::Update(PackageList update) {
  // A single language in the update replaces the strings of all languages.
  if (!update.strings_.empty()) strings_ = std::move(update.strings_);
  // Types alone decide: one GUID package in the update removes all old GUID packages, whatever
  // their GUIDs. This has to come before the new ones are added, or they would go too.
  std::erase_if(others_,
                [&](const Package& old) { return std::ranges::count(update.others_, old.type, &Package::type); });
  std::ranges::move(update.others_, std::back_inserter(others_));
}

void PackageList::AddDevicePath(std::span<const UINT8> path) {
  if (!Has(EFI_HII_PACKAGE_DEVICE_PATH)) others_.push_back({EFI_HII_PACKAGE_DEVICE_PATH, {path.begin(), path.end()}});
}

bool PackageList::Has(UINT8 type, const EFI_GUID* guid) const {
  if (type == EFI_HII_PACKAGE_TYPE_ALL) return true;
  if (type == EFI_HII_PACKAGE_STRINGS) return !strings_.empty();
  return std::ranges::any_of(others_, [&](const Package& package) {
    if (package.type != type) return false;
    return guid == nullptr ||
           (package.body.size() >= sizeof(*guid) && std::memcmp(package.body.data(), guid, sizeof(*guid)) == 0);
  });
}

StringPackage* PackageList::StringsIn(std::string_view language) {
  for (StringPackage& package : strings_) {
    // The whole tag must match apart from case: `EN-us` finds `en-US`, but `en` does not.
    if (std::ranges::equal(package.PrimaryLanguage(), language, SameLetter)) return &package;
  }
  return nullptr;
}

size_t PackageList::LastStringId() const {
  size_t last = 0;
  for (const StringPackage& package : strings_) last = std::max(last, package.LastId());
  return last;
}

}  // namespace board

/*
 * Keeps two byte blocks for each storage of a form set, one committed and one edited, and
 * exchanges them with the driver as configuration strings. Questions are read from and written to
 * the edited block; Commit routes it to the driver, and Extract then refreshes both blocks. A
 * question that StorageOf cannot place lives in a map by its id, which Commit, Discard and
 * IsModified leave out.
 */
#include "board/browser/settings.h"

#include <algorithm>

#include "board/hii/config_string.h"
#include "board/hii/routing.h"
#include "lib/base/bytes.h"
#include "lib/base/tables.h"

namespace board {

std::u16string WholeBlockRequest(size_t size) {
  // The width is a number and goes out high byte first: on a little-endian host 0x0120 lies in
  // memory as 20 01, and the swap makes that 01 20. The size must fit 16 bits.
  return u"&OFFSET=0&WIDTH=" + ConfigHex(BytesOf(std::byteswap(static_cast<UINT16>(size))));
}

Settings::Settings(const FormSet& forms, EFI_HANDLE driver) : driver_(driver) {
  for (const StorageDeclaration& declared : forms.storages) {
    const std::u16string header = u"GUID=" + ConfigHex(BytesOf(declared.guid)) + u"&NAME=" + ConfigHex(declared.name) +
                                  u"&PATH=" + ConfigHex(DevicePathBytesOf(driver));
    // Both blocks get the declared size here. StorageOf checks offsets against that size, and Read
    // and Write then index without a further check, so whoever edits through FindEdited must keep
    // the length.
    storages_.push_back(
        {declared, header + WholeBlockRequest(declared.size), Value(declared.size), Value(declared.size)});
    Extract(storages_.back());
  }
}

// Looked up anew on each call, so that no pointer is kept to a protocol that the driver may since
// have removed.
const EFI_HII_CONFIG_ACCESS_PROTOCOL* Settings::Access() const {
  void* access = nullptr;
  if (driver_ != nullptr) gBS->HandleProtocol(driver_, &EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID, &access);
  return static_cast<const EFI_HII_CONFIG_ACCESS_PROTOCOL*>(access);
}

void Settings::Extract(Storage& storage) const {
  const CHAR16* progress = nullptr;
  Owned<CHAR16> response;
  const auto* access = Access();
  if (access != nullptr &&
      access->ExtractConfig(access, storage.request.c_str(), &progress, response.Out()) == EFI_SUCCESS) {
    static_cast<void>(ConfigToBlock(ViewOf(response.Get()), storage.edited));
  }
  // Done even if the driver gave no answer. After a Commit, what was just routed then counts as
  // committed.
  storage.committed = storage.edited;
}

const Settings::Storage* Settings::StorageOf(const Statement& question) const {
  const EFI_IFR_QUESTION_HEADER& header = *question.Question();
  const auto found = std::ranges::find_if(storages_, [&](const Storage& storage) {
    // The whole question must fit: offset 6 with width 4 needs a size of at least 10. Otherwise it
    // is treated as having no storage.
    return storage.declared.id == header.VarStoreId &&
           header.VarStoreInfo.VarOffset + question.Width() <= storage.declared.size;
  });
  return found != storages_.end() ? &*found : nullptr;
}

Value Settings::Read(const Statement& question) const {
  Value value;
  if (question.Width() == 0) return value;
  if (const Storage* storage = StorageOf(question)) {
    const auto start = storage->edited.begin() + question.Question()->VarStoreInfo.VarOffset;
    value.assign(start, start + static_cast<ptrdiff_t>(question.Width()));
  } else if (const auto kept = unstored_.find(question.Id()); kept != unstored_.end()) {
    value = kept->second;
  } else {
    value = question.Default(EFI_HII_DEFAULT_CLASS_STANDARD).value_or(value);
  }
  // A default may be shorter or longer than the question, or absent; absent, it reads as zeros.
  value.resize(question.Width());
  return value;
}

void Settings::Write(const Statement& question, Value value) {
  if (question.Width() == 0) return;
  value.resize(question.Width());
  if (auto* storage = const_cast<Storage*>(StorageOf(question))) {
    std::ranges::copy(value, storage->edited.begin() + question.Question()->VarStoreInfo.VarOffset);
  } else {
    unstored_[question.Id()] = std::move(value);
  }
}

bool Settings::IsModified() const {
  return std::ranges::any_of(storages_, [](const Storage& storage) { return storage.edited != storage.committed; });
}

bool Settings::IsModified(const Statement& question) const {
  const Storage* storage = StorageOf(question);
  const Value value = Read(question);
  return storage != nullptr && !std::equal(value.begin(), value.end(),
                                           storage->committed.begin() + question.Question()->VarStoreInfo.VarOffset);
}

void Settings::Discard() {
  for (Storage& storage : storages_) storage.edited = storage.committed;
}

// Storages go one by one, and the first failure ends the loop. If the second of three is refused,
// the first is already committed, while the second and third keep their edits.
Result<void> Settings::Commit() {
  for (Storage& storage : storages_) {
    const auto* access = Access();
    const ConfigResult<std::u16string> configuration = BlockToConfig(storage.request, storage.edited);
    if (access == nullptr || !configuration) return EFI_NOT_FOUND;
    const CHAR16* progress = nullptr;
    TRY(access->RouteConfig(access, configuration->c_str(), &progress));
    Extract(storage);
  }
  return {};
}

Value* Settings::FindEdited(const EFI_GUID* guid, const CHAR16* name) {
  const auto found = std::ranges::find_if(storages_, [&](const Storage& storage) {
    return guid == nullptr || (storage.declared.guid == *guid && (name == nullptr || storage.declared.name == name));
  });
  return found != storages_.end() ? &found->edited : nullptr;
}

}  // namespace board

/*
 * Turns a string package into a table of strings that is indexed by id, and back into bytes.
 * Decode walks the blocks with a Reader while DecodeBlock appends to the table, so the position of
 * an entry gives its id. The original bytes are kept beside the table, and Encoded returns them as
 * long as they are current. Set empties them, whereupon the next call of Encoded builds the
 * package from the table.
 */
#include "board/hii/string_package.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "board/hii/bytes.h"

namespace board {
namespace {

// The language text has no fixed length and begins inside the header structure, so the fixed part
// of the header ends here, not at its sizeof.
constexpr size_t kLanguageOffset = offsetof(EFI_HII_STRING_PACKAGE_HDR, Language);
constexpr size_t kLastPossibleId = std::numeric_limits<EFI_STRING_ID>::max();

// The eight kinds of string block differ in three bits.
constexpr UINT8 kHasFont = EFI_HII_SIBT_STRING_SCSU_FONT ^ EFI_HII_SIBT_STRING_SCSU;
constexpr UINT8 kHasCount = EFI_HII_SIBT_STRINGS_SCSU ^ EFI_HII_SIBT_STRING_SCSU;
constexpr UINT8 kIsUcs2 = EFI_HII_SIBT_STRING_UCS2 ^ EFI_HII_SIBT_STRING_SCSU;

}  // namespace

// Reading past the end gives zeros, which end every loop, and is remembered.
class StringPackage::Reader {
 public:
  explicit Reader(std::span<const UINT8> bytes) : rest_(bytes) {}

  bool overrun() const { return overrun_; }

  void Skip(size_t size) {
    // Once set, the flag stays set, so a single test after the last read covers all reads before
    // it.
    overrun_ |= size > rest_.size();
    rest_ = rest_.subspan(std::min(size, rest_.size()));
  }

  template <typename T>
  T Read() {
    T value{};
    // A value that is cut off reads as zero: with one byte left, a two-byte read takes that byte
    // but doesn't use it.
    if (rest_.size() >= sizeof(T)) std::memcpy(&value, rest_.data(), sizeof(T));
    Skip(sizeof(T));
    return value;
  }

  template <typename Unit>
  std::u16string ReadText() {
    const UINT8* start = rest_.data();
    size_t length = 0;
    while (Read<Unit>() != 0) ++length;
    if constexpr (sizeof(Unit) == 1) return {start, start + length};
    std::u16string text(length, u'\0');
    // Text in a package may start at an odd address, so it is copied as bytes and not read as
    // CHAR16.
    std::memcpy(text.data(), start, length * sizeof(CHAR16));
    return text;
  }

  // An extended block's length counts its two type bytes and itself. One too short wraps round, and overruns.
  template <typename Length>
  void SkipExtension() {
    Skip(1);
    // With a two-byte length field, a length of 10 leaves 10 - 2 - 2 = 6 bytes to skip.
    Skip(size_t{Read<Length>()} - 2 - sizeof(Length));
  }

 private:
  std::span<const UINT8> rest_;
  bool overrun_ = false;
};

StringPackage::StringPackage(std::string_view language, std::u16string_view language_name) : languages_(language) {
  strings_.emplace_back(language_name);
}

std::optional<StringPackage> StringPackage::Decode(std::span<const UINT8> package) {
  Reader reader(package);
  const auto header = reader.Read<EFI_HII_STRING_PACKAGE_HDR>();
  if (header.StringInfoOffset <= kLanguageOffset || header.StringInfoOffset > package.size()) return std::nullopt;
  const auto language = package.first(header.StringInfoOffset).subspan(kLanguageOffset);

  StringPackage decoded;
  // Without a terminator, the text runs up to the first string block.
  decoded.languages_.assign(language.begin(), std::ranges::find(language, 0));
  decoded.language_name_ = header.LanguageName;
  reader.Skip(header.StringInfoOffset - sizeof(header));
  for (UINT8 type = 0; (type = reader.Read<UINT8>()) != EFI_HII_SIBT_END;) {
    // Ids have 16 bits. Testing after each block also stops a long chain of skip blocks before the
    // table grows far beyond that.
    if (!decoded.DecodeBlock(type, reader) || decoded.LastId() > kLastPossibleId) return std::nullopt;
  }
  // A package that breaks off ends the loop just as an end block does, and only this flag tells
  // them apart.
  if (reader.overrun()) return std::nullopt;
  decoded.encoded_.assign(package.begin(), package.end());
  return decoded;
}

bool StringPackage::DecodeBlock(UINT8 type, Reader& reader) {
  switch (type) {
    // Skipped ids get empty entries, so that later strings keep their numbers: after two strings,
    // a skip of 3 makes the next string number 6.
    case EFI_HII_SIBT_SKIP1: strings_.resize(strings_.size() + reader.Read<UINT8>()); return true;
    case EFI_HII_SIBT_SKIP2: strings_.resize(strings_.size() + reader.Read<UINT16>()); return true;
    case EFI_HII_SIBT_EXT1: reader.SkipExtension<UINT8>(); return true;
    case EFI_HII_SIBT_EXT2: reader.SkipExtension<UINT16>(); return true;
    case EFI_HII_SIBT_EXT4: reader.SkipExtension<UINT32>(); return true;
    case EFI_HII_SIBT_DUPLICATE: {
      const std::u16string* original = Find(reader.Read<EFI_STRING_ID>());
      // The duplicate gets a copy of the text, so a later Set of one id leaves the other alone. It
      // can refer only to strings decoded before it; otherwise its entry stays empty, but still
      // takes up an id.
      strings_.push_back(original != nullptr ? std::optional(*original) : std::nullopt);
      return true;
    }
    default: break;
  }
  // The bit tests below hold only for this range, which the standard numbers 0x10 to 0x17. Type
  // 0x16, for example, has the bits for a count and for UCS-2, but not the one for a font.
  if (type < EFI_HII_SIBT_STRING_SCSU || type > EFI_HII_SIBT_STRINGS_UCS2_FONT) return false;
  if (type & kHasFont) reader.Skip(1);
  // Compressed text is read in its initial state, where each byte is a Latin-1 character.
  for (size_t count = (type & kHasCount) ? reader.Read<UINT16>() : 1; count > 0; --count) {
    strings_.emplace_back((type & kIsUcs2) ? reader.ReadText<CHAR16>() : reader.ReadText<UINT8>());
  }
  return true;
}

const std::vector<UINT8>& StringPackage::Encoded() {
  if (!encoded_.empty()) return encoded_;
  encoded_.resize(kLanguageOffset);
  AppendTerminated(encoded_, languages_);
  const auto header_size = static_cast<UINT32>(encoded_.size());
  for (const auto& text : strings_) {
    if (text) {
      encoded_.push_back(EFI_HII_SIBT_STRING_UCS2);
      AppendTerminated(encoded_, *text);
    } else {
      // An id without a string still needs a block, or the strings after it would move down by
      // one.
      encoded_.insert(encoded_.end(), {EFI_HII_SIBT_SKIP1, 1});
    }
  }
  encoded_.push_back(EFI_HII_SIBT_END);
  const EFI_HII_STRING_PACKAGE_HDR header{{static_cast<UINT32>(encoded_.size()), EFI_HII_PACKAGE_STRINGS},
                                          header_size,
                                          header_size,
                                          {},
                                          language_name_,
                                          {}};
  // Copies just the fixed part, because the language text behind it is already in place.
  std::memcpy(encoded_.data(), &header, kLanguageOffset);
  return encoded_;
}

std::string_view StringPackage::PrimaryLanguage() const {
  return std::string_view(languages_).substr(0, languages_.find(';'));
}

std::string_view StringPackage::SecondaryLanguages() const {
  // For `en-US;en` this gives `en`. Without a semicolon the start would lie one past the end,
  // where substr throws, so it is held to the size and gives an empty text.
  return std::string_view(languages_).substr(std::min(PrimaryLanguage().size() + 1, languages_.size()));
}

const std::u16string* StringPackage::Find(EFI_STRING_ID id) const {
  if (id == 0 || id > strings_.size()) return nullptr;
  const std::optional<std::u16string>& text = strings_[id - 1];
  return text ? &*text : nullptr;
}

void StringPackage::Set(EFI_STRING_ID id, std::u16string_view text) {
  // Ids count from 1. Setting id 9 in a table of five strings leaves 6 to 8 empty.
  if (id > strings_.size()) strings_.resize(id);
  strings_[id - 1] = std::u16string(text);
  encoded_.clear();
}

}  // namespace board

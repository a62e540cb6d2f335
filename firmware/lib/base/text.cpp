#include "lib/base/text.h"

#include "lib/base/assert.h"

namespace {

template <typename Char>
using View = std::basic_string_view<Char>;

template <typename Char>
size_t Length(const Char* text) {
  ASSERT(text != nullptr && reinterpret_cast<UINTN>(text) % sizeof(Char) == 0);
  size_t length = 0;
#if defined(__SSE2__) && !__has_feature(address_sanitizer)
  // Eight characters at a time from a 16-byte boundary on, as a long value or argument may be measured more than once.
  // An aligned block never reaches into the next page, though it may read past the terminator.
  if constexpr (sizeof(Char) == sizeof(CHAR16)) {
    using Lanes = UINT16 __attribute__((vector_size(16)));
    while (reinterpret_cast<UINTN>(text + length) % sizeof(Lanes) != 0) {
      if (text[length] == 0) return length;
      ++length;
    }
    for (;; length += sizeof(Lanes) / sizeof(Char)) {
      const Lanes lanes = *reinterpret_cast<const Lanes*>(text + length);
      if (__builtin_reduce_or(lanes == 0) != 0) break;
    }
  }
#endif
  while (text[length] != 0) ++length;
  return length;
}

constexpr CHAR16 Unchanged(CHAR16 character) { return character; }

template <CHAR16 (*Fold)(CHAR16), typename Char>
INTN Compare(View<Char> first, View<Char> second) {
  const auto at = [](View<Char> text, size_t i) { return i < text.size() ? Fold(CodeUnit(text[i])) : 0; };
  const size_t common = first.size() < second.size() ? first.size() : second.size();
  size_t i = 0;
  while (i < common && Fold(CodeUnit(first[i])) == Fold(CodeUnit(second[i]))) ++i;
  return at(first, i) - at(second, i);
}

template <typename To, typename From>
Result<BasicString<To>> Convert(View<From> text) {
  BasicString<To> converted;
  TRY(converted.Resize(text.size()));
  To* next = converted.data();
  for (const From character : text) *next++ = static_cast<To>(CodeUnit(character));
  return converted;
}

}  // namespace

size_t StrLen(const CHAR16* text) { return Length(text); }
size_t AsciiStrLen(const CHAR8* text) { return Length(text); }

INTN StrCompare(TextView first, TextView second) { return Compare<Unchanged>(first, second); }
INTN AsciiStrCompare(AsciiView first, AsciiView second) { return Compare<Unchanged>(first, second); }
INTN CompareNoCase(TextView first, TextView second) { return Compare<CharUpcase>(first, second); }
INTN CompareNoCase(AsciiView first, AsciiView second) { return Compare<CharUpcase>(first, second); }

INTN StrComparePrefix(TextView first, TextView second, size_t length) {
  return StrCompare(Left(first, length), Left(second, length));
}

INTN AsciiStrComparePrefix(AsciiView first, AsciiView second, size_t length) {
  return AsciiStrCompare(Left(first, length), Left(second, length));
}

std::optional<size_t> StrStr(TextView text, TextView search) {
  const size_t position = text.find(search);
  if (position == TextView::npos) return std::nullopt;
  return position;
}

bool FitsInBytes(TextView text) {
  CHAR16 all_bits = 0;
  for (const CHAR16 character : text) all_bits |= character;
  return all_bits <= UINT8_MAX;
}

Result<String> ToUcs2(AsciiView text) { return Convert<CHAR16>(text); }

Result<AsciiString> ToAscii(TextView text) {
  if (!FitsInBytes(text)) return Error(EFI_INVALID_PARAMETER);
  return Convert<CHAR8>(text);
}

#include "lib/base/number.h"

#include "lib/base/format.h"
#include "lib/base/text.h"

namespace {

template <typename Char>
using View = std::basic_string_view<Char>;

constexpr UINT64 kDecimal = 10;
constexpr UINT64 kHex = 16;

constexpr size_t kWidestValue = 37;

template <typename Char>
size_t CountDigits(View<Char> text, UINT64 radix) {
  const auto is_digit = radix == kHex ? CharIsHexDigit : CharIsDecimalDigit;
  size_t count = 0;
  while (count < text.size() && is_digit(CodeUnit(text[count]))) ++count;
  return count;
}

template <typename Char>
Result<UINT64> ValueOfDigits(View<Char> digits, UINT64 radix) {
  UINT64 value = 0;
  for (const Char digit : digits) {
    if (__builtin_mul_overflow(value, radix, &value) ||
        __builtin_add_overflow(value, InternalHexCharToUintn(CodeUnit(digit)), &value)) {
      return Error(EFI_INVALID_PARAMETER);
    }
  }
  return value;
}

template <typename Char>
Result<UINT64> ParseLeniently(View<Char> text, UINT64 radix) {
  text = TrimLeft(text);
  size_t zeros = 0;
  while (zeros < text.size() && text[zeros] == '0') ++zeros;
  const bool has_prefix = radix == kHex && zeros > 0 && zeros < text.size() && CharUpcase(CodeUnit(text[zeros])) == 'X';
  if (has_prefix) text.remove_prefix(zeros + 1);
  return ValueOfDigits(Left(text, CountDigits(text, radix)), radix);
}

template <typename Char>
Result<UINT64> ParseStrictly(View<Char> digits, UINT64 radix, UINT64 maximum) {
  if (digits.empty() || CountDigits(digits, radix) != digits.size()) return Error(EFI_INVALID_PARAMETER);
  const UINT64 value = TRY(ValueOfDigits(digits, radix));
  if (value > maximum) return Error(EFI_INVALID_PARAMETER);
  return value;
}

template <typename Char>
Result<void> ParseBytes(View<Char> digits, std::span<UINT8> bytes) {
  if (digits.size() != 2 * bytes.size() || CountDigits(digits, kHex) != digits.size()) {
    return Error(EFI_INVALID_PARAMETER);
  }
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<UINT8>(*ValueOfDigits(Mid(digits, 2 * i, 2), kHex));
  return {};
}

template <typename Char>
Result<EFI_GUID> ParseRegistryForm(View<Char> text) {
  if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') {
    return Error(EFI_INVALID_PARAMETER);
  }
  EFI_GUID guid{};
  guid.Data1 = static_cast<UINT32>(TRY(ParseHex(Mid(text, 0, 8))));
  guid.Data2 = static_cast<UINT16>(TRY(ParseHex(Mid(text, 9, 4))));
  guid.Data3 = static_cast<UINT16>(TRY(ParseHex(Mid(text, 14, 4))));
  TRY(ParseBytes(Mid(text, 19, 4), std::span(guid.Data4).first(2)));
  TRY(ParseBytes(Mid(text, 24), std::span(guid.Data4).subspan(2)));
  return guid;
}

}  // namespace

Result<UINTN> StrParseDecimal(TextView text) { return ParseLeniently(text, kDecimal); }
Result<UINTN> StrParseHex(TextView text) { return ParseLeniently(text, kHex); }
Result<UINTN> AsciiStrParseDecimal(AsciiView text) { return ParseLeniently(text, kDecimal); }
Result<UINTN> AsciiStrParseHex(AsciiView text) { return ParseLeniently(text, kHex); }

Result<UINT64> ParseDecimal(TextView digits, UINT64 maximum) { return ParseStrictly(digits, kDecimal, maximum); }
Result<UINT64> ParseDecimal(AsciiView digits, UINT64 maximum) { return ParseStrictly(digits, kDecimal, maximum); }
Result<UINT64> ParseHex(TextView digits, UINT64 maximum) { return ParseStrictly(digits, kHex, maximum); }
Result<UINT64> ParseHex(AsciiView digits, UINT64 maximum) { return ParseStrictly(digits, kHex, maximum); }

Result<void> ParseHexBytes(TextView digits, std::span<UINT8> bytes) { return ParseBytes(digits, bytes); }
Result<void> ParseHexBytes(AsciiView digits, std::span<UINT8> bytes) { return ParseBytes(digits, bytes); }

Result<EFI_GUID> ParseGuid(TextView text) { return ParseRegistryForm(text); }
Result<EFI_GUID> ParseGuid(AsciiView text) { return ParseRegistryForm(text); }

size_t FormatValueToChars(std::span<CHAR8> buffer, UINTN flags, INT64 value, size_t width) {
  const bool has_commas = (flags & kValueCommas) != 0;
  const bool is_hex = (flags & kValueHex) != 0;
  ASSERT(width <= kWidestValue && !(has_commas && is_hex));
  ASSERT((flags & ~(kValueLeftJustify | kValueCommas | kValueZeroFill | kValueHex)) == 0);
  if (width != 0 && width < buffer.size()) buffer = buffer.first(width + 1);
  if (has_commas) return AsciiStrFormat(buffer, "%,ld", value);
  return AsciiStrFormat(buffer, is_hex ? "%0*lx" : "%0*ld", (flags & kValueZeroFill) != 0 ? width : 0, value);
}

size_t StrFromValue(std::span<CHAR16> buffer, UINTN flags, INT64 value, size_t width) {
  CHAR8 text[kWidestValue + 1];
  FormatValueToChars(text, flags, value, width);
  return StrFormat(buffer, u"%a", text);
}

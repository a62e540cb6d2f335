// Numbers and GUIDs from text, and back. Every failure is EFI_INVALID_PARAMETER.
#pragma once

#include <span>

#include "lib/base/result.h"
#include "lib/base/string.h"

// The lenient parsers skip leading blanks and tabs and stop at the first character that is no digit; a text without
// digits gives 0. Hexadecimal may have the prefix "0x". They fail only when the number exceeds 64 bits.
Result<UINTN> StrParseDecimal(TextView text);
Result<UINTN> StrParseHex(TextView text);
Result<UINTN> AsciiStrParseDecimal(AsciiView text);
Result<UINTN> AsciiStrParseHex(AsciiView text);
inline Result<UINT64> StrParseDecimal64(TextView text) { return StrParseDecimal(text); }
inline Result<UINT64> StrParseHex64(TextView text) { return StrParseHex(text); }

// The strict parsers take one or more digits and nothing else: no blank, sign or prefix.
Result<UINT64> ParseDecimal(TextView digits, UINT64 maximum = UINT64_MAX);
Result<UINT64> ParseDecimal(AsciiView digits, UINT64 maximum = UINT64_MAX);
Result<UINT64> ParseHex(TextView digits, UINT64 maximum = UINT64_MAX);
Result<UINT64> ParseHex(AsciiView digits, UINT64 maximum = UINT64_MAX);

// Exactly two digits for each of the bytes, in their order. A failure leaves the bytes as they were.
Result<void> ParseHexBytes(TextView digits, std::span<UINT8> bytes);
Result<void> ParseHexBytes(AsciiView digits, std::span<UINT8> bytes);

// Exactly the 36 characters of the registry form, in either letter case.
Result<EFI_GUID> ParseGuid(TextView text);
Result<EFI_GUID> ParseGuid(AsciiView text);

inline constexpr UINTN kValueLeftJustify = 0x01;  // accepted, without effect
inline constexpr UINTN kValueCommas = 0x08;       // decimal only, and in place of zero fill
inline constexpr UINTN kValueZeroFill = 0x20;
inline constexpr UINTN kValueHex = 0x80;

// Both write a number of at most `width` characters (0 for no limit, else below 38) and a NUL, and return its length.
size_t StrFromValue(std::span<CHAR16> buffer, UINTN flags, INT64 value, size_t width);
size_t FormatValueToChars(std::span<CHAR8> buffer, UINTN flags, INT64 value, size_t width);

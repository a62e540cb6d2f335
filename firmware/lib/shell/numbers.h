// Numbers as the operator types them: decimal, unless "0x", a hexadecimal letter or `force_hex` says otherwise.
// With `stop_at_space` the number ends at a blank and the rest is not looked at; a hexadecimal one needs a digit first.
#pragma once

#include "lib/base/result.h"
#include "lib/base/text.h"

constexpr bool ShellLibIsHexDigit(CHAR16 character) { return CharIsHexDigit(character); }
constexpr bool ShellLibIsDecimalDigit(CHAR16 character) { return CharIsDecimalDigit(character); }
constexpr CHAR16 ShellLibCharToUpper(CHAR16 character) { return CharUpcase(character); }
constexpr UINTN ShellLibHexCharValue(CHAR16 character) { return InternalHexCharToUintn(character); }

// Whether the text has the shape of a number: an optional '-', then digits, among which `time_numbers` allows colons.
// Letters need "0x" or `force_hex` here. No digits at all will do.
bool ShellLibIsNumberText(TextView text, bool force_hex, bool stop_at_space, bool time_numbers);

// EFI_INVALID_PARAMETER for what is no number, or has a minus sign; EFI_DEVICE_ERROR beyond 64 bits.
Result<UINT64> ShellLibTextToUint64(TextView text, bool force_hex = false, bool stop_at_space = false);
// The same, but a minus sign negates the value in two's complement.
Result<INT64> ShellLibTextToInt64(TextView text, bool force_hex = false, bool stop_at_space = false);

// Whether ShellLibTextToInt64 would succeed.
inline bool ShellLibIsNumber(TextView text, bool force_hex = false, bool stop_at_space = false) {
  return ShellLibTextToInt64(text, force_hex, stop_at_space).Ok();
}

// Both stop at a blank.
inline Result<UINTN> ShellLibTextToUintn(TextView text) { return ShellLibTextToUint64(text, false, true); }
inline Result<UINTN> ShellLibHexTextToUintn(TextView text) { return ShellLibTextToUint64(text, true, true); }

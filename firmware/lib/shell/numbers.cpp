#include "lib/shell/numbers.h"

#include "lib/base/number.h"

namespace {

// A text cut into the parts of a number. The digits have not been looked at yet.
struct NumberText {
  bool is_negative = false;
  bool has_hex_prefix = false;
  bool has_blank_before_digits = false;  // only where a blank ends the number
  TextView digits;
};

NumberText Dissect(TextView text, bool stop_at_space) {
  NumberText number = {.is_negative = text.starts_with(u'-')};
  if (number.is_negative) text.remove_prefix(1);
  const bool has_zero = text.starts_with(u'0');
  while (text.starts_with(u'0')) text.remove_prefix(1);
  number.has_hex_prefix = has_zero && StartsWithNoCase(text, u"x");
  if (number.has_hex_prefix) text.remove_prefix(1);
  number.has_blank_before_digits = stop_at_space && text.starts_with(u' ');
  number.digits = stop_at_space ? SplitOnce(text, u' ').before : text;
  return number;
}

struct SignedNumber {
  bool is_negative;
  UINT64 magnitude;
};

Result<SignedNumber> ReadNumber(TextView text, bool force_hex, bool stop_at_space) {
  // The base is chosen before blanks are skipped: behind one, a letter no longer makes a number hexadecimal.
  const bool is_hex = force_hex || !ShellLibIsNumberText(text, false, stop_at_space, false);
  while (stop_at_space && text.starts_with(u' ')) text.remove_prefix(1);
  if (text.empty() || !ShellLibIsNumberText(text, is_hex, stop_at_space, false)) return Error(EFI_INVALID_PARAMETER);

  const NumberText number = Dissect(text, stop_at_space);
  const bool reads_hex = is_hex || number.has_hex_prefix;
  // A hexadecimal number must have its digits right behind its zeros or its "0x"; a decimal one can be a bare zero.
  if (reads_hex && number.has_blank_before_digits) return Error(EFI_INVALID_PARAMETER);
  const Result<UINT64> value = reads_hex ? StrParseHex64(number.digits) : StrParseDecimal64(number.digits);
  if (!value) return Error(EFI_DEVICE_ERROR);
  return SignedNumber{number.is_negative, *value};
}

}  // namespace

bool ShellLibIsNumberText(TextView text, bool force_hex, bool stop_at_space, bool time_numbers) {
  const NumberText number = Dissect(text, stop_at_space);
  const auto is_digit = force_hex || number.has_hex_prefix ? CharIsHexDigit : CharIsDecimalDigit;
  for (const CHAR16 character : number.digits) {
    if (!is_digit(character) && !(time_numbers && character == u':')) return false;
  }
  return true;
}

Result<UINT64> ShellLibTextToUint64(TextView text, bool force_hex, bool stop_at_space) {
  const SignedNumber number = TRY(ReadNumber(text, force_hex, stop_at_space));
  if (number.is_negative) return Error(EFI_INVALID_PARAMETER);
  return number.magnitude;
}

Result<INT64> ShellLibTextToInt64(TextView text, bool force_hex, bool stop_at_space) {
  const SignedNumber number = TRY(ReadNumber(text, force_hex, stop_at_space));
  return static_cast<INT64>(number.is_negative ? 0 - number.magnitude : number.magnitude);
}

// Numbers, and the fields of dates and times, are edited where they are shown.

#include <algorithm>
#include <climits>

#include "formview/editors/editors.h"
#include "formview/look/dialog.h"
#include "formview/look/frame.h"
#include "formview/questions/clock.h"
#include "formview/questions/values.h"
#include "lib/base/text.h"

namespace formview {
namespace {

// Holds every signed and unsigned value, and the sum of any two.
using Number = __int128;

constexpr UINT8 kDecimal = 10;
constexpr UINT8 kHexadecimal = 16;

// A number as the editor sees it, and the field that it is typed into.
struct NumberField {
  // Wide enough that signed and unsigned questions can be compared and stepped by the same code.
  Number value;
  Number minimum;
  Number maximum;
  Number step = 1;
  UINT8 base = kDecimal;
  bool is_signed = false;

  // Where the opening mark goes; the digits follow it.
  INTN column;
  TextView opening = u"[";
  // The cells between the two marks, with one for the minus sign if the number can have one.
  INTN width;
  CHAR16 closing = u']';
};

// Used on the largest number of a width to size the field: 255 gives 3 digits in decimal and 2 in
// hexadecimal.
INTN DigitsOf(Number number, UINT8 base) {
  INTN digits = 0;
  for (auto rest = static_cast<UINT64>(number); rest != 0; rest /= base) ++digits;
  return digits;
}

NumberField GetNumericLimits(const EditRequest& request) {
  const NumericRange range = RangeOf(request.question);
  const bool is_signed = range.display == EFI_IFR_DISPLAY_INT_DEC;
  const UINT8 base = range.display == EFI_IFR_DISPLAY_UINT_HEX ? kHexadecimal : kDecimal;
  // For eight bytes the shift is by 64, which needs the wider type.
  const Number all_ones = (Number{1} << range.width * CHAR_BIT) - 1;
  // The same bits depend on the display: 0xFFFB in two bytes is -5 if signed and 65531 if not.
  const auto widened = [&](UINT64 bits) { return is_signed ? SignExtended(bits, range.width) : bits & all_ones; };
  NumberField field = {.value = widened(request.question.QuestionValue.Value.u64),
                       .minimum = widened(range.minimum),
                       .maximum = widened(range.maximum),
                       .step = range.step,
                       .base = base,
                       .is_signed = is_signed,
                       .column = request.column,
                       .width = DigitsOf(all_ones, base) + (is_signed ? 1 : 0)};
  // A maximum of 0 stands for none, unless it ends a range of negative numbers.
  if (field.maximum == 0 && field.minimum >= 0) field.maximum = is_signed ? all_ones >> 1 : all_ones;
  return field;
}

// The fields of a date or a time keep the defaults of NumberField: decimal, unsigned and a step of
// 1.
NumberField FieldOf(const EditRequest& request) {
  if (!IsDateOrTime(request.question)) return GetNumericLimits(request);
  const ClockField clock(request.question, request.field);
  return {.value = clock.Value(),
          .minimum = clock.Minimum(),
          .maximum = clock.Maximum(),
          .column = request.column + clock.Column(),
          .opening = clock.Opening(),
          .width = static_cast<INTN>(clock.Digits()),
          .closing = clock.Closing()};
}

// Expects a number that is already within the limits, and clears the error mark, since whatever
// was wrong before has been settled.
DisplayHiiValue AnswerWith(const EditRequest& request, Number number) {
  SetStatusBar(StatusMark::kInputError, false);
  if (IsDateOrTime(request.question)) {
    return ClockField(request.question, request.field).ValueWith(static_cast<UINT16>(number));
  }
  DisplayHiiValue answer = {.Type = request.question.QuestionValue.Type};
  // A negative number keeps its two's complement over all 64 bits, whatever the question's width.
  answer.Value.u64 = static_cast<UINT64>(number);
  return answer;
}

// Takes digits for as long as they can still make a number within the limits.
class Typist {
 public:
  // Draws the empty field. Nothing is typed yet, so NextColumn is the first cell after the opening
  // mark.
  Typist(const NumberField& field, INTN row) : field_(field), row_(row), value_(field.value) {
    SetColour(kColourOfHighlight);
    PrintAt(field.column, row, field.opening);
    BlankAt(NextColumn(), row, field.width);
    PrintGlyphAt(NextColumn() + field.width, row, field.closing);
  }

  // Until a digit is typed, this is the question's present value.
  Number Value() const { return value_; }

  // A minus counts only as the first character. A plus is dropped; it gets here only for signed
  // numbers, as it ends the typing of others.
  void Type(CHAR16 character) {
    if (character == CHAR_BACKSPACE) {
      TakeBack();
    } else if (character == u'-') {
      if (digits_ == 0 && !is_negative_) TypeMinus();
    } else if (character != u'+') {
      TypeDigit(character);
    }
  }

 private:
  INTN Length() const { return digits_ + (is_negative_ ? 1 : 0); }
  INTN NextColumn() const { return field_.column + ColumnsOf(field_.opening) + Length(); }
  Number Signed(UINT64 magnitude) const { return is_negative_ ? -Number{magnitude} : magnitude; }

  // Writes at the cell after what has been typed, so it has to run before the length grows and
  // after it shrinks.
  void Echo(CHAR16 character) const {
    SetColour(kColourOfHighlight);
    PrintGlyphAt(NextColumn(), row_, character);
  }

  void TypeMinus() {
    Echo(u'-');
    is_negative_ = true;
  }

  void TypeDigit(CHAR16 character) {
    const bool is_digit = field_.base == kHexadecimal ? CharIsHexDigit(character) : CharIsDecimalDigit(character);
    if (is_digit && Length() == field_.width) return;
    UINT64 longer = 0;
    // Checks only the limit that more digits lead towards. With a range of 10 to 20, a first 1 is
    // taken although it is below 10, while 25 is refused. The nearer limit has to wait until the
    // typing ends.
    const bool fits = is_digit && !__builtin_mul_overflow(magnitude_, field_.base, &longer) &&
                      !__builtin_add_overflow(longer, InternalHexCharToUintn(character), &longer) &&
                      (is_negative_ ? Signed(longer) >= field_.minimum : Signed(longer) <= field_.maximum);
    SetStatusBar(StatusMark::kInputError, !fits);
    if (!fits) return;
    Echo(character);
    ++digits_;
    magnitude_ = longer;
    value_ = Signed(magnitude_);
  }

  void TakeBack() {
    if (Length() == 0) return;
    if (digits_ == 0) {
      is_negative_ = false;
    } else {
      --digits_;
      magnitude_ /= field_.base;
      value_ = Signed(magnitude_);
      SetStatusBar(StatusMark::kInputError, false);
    }
    // The length has just shrunk, so the blank lands on the character taken back.
    Echo(u' ');
  }

  // A reference, so the field has to outlive the typist.
  const NumberField& field_;
  INTN row_;
  Number value_;
  UINT64 magnitude_ = 0;
  INTN digits_ = 0;
  bool is_negative_ = false;
};

// For a signed number a minus may be its sign, so plus and minus go to the typist instead.
bool EndsTyping(const EFI_INPUT_KEY& key, const NumberField& field) {
  if (key.UnicodeChar == u'+' || key.UnicodeChar == u'-') return !field.is_signed;
  return key.UnicodeChar == CHAR_CARRIAGE_RETURN || key.ScanCode == SCAN_UP || key.ScanCode == SCAN_DOWN ||
         key.ScanCode == SCAN_LEFT || key.ScanCode == SCAN_RIGHT;
}

}  // namespace

Result<EditorAnswer> EditNumericValue(const EditRequest& request) {
  const NumberField field = FieldOf(request);
  Typist typist(field, request.row);
  for (;;) {
    const EFI_INPUT_KEY key = ReadKeyBlocking();
    if (key.ScanCode == SCAN_ESC) return kNoChange;
    if (EndsTyping(key, field)) {
      // Typist lets an unfinished number through, and the question's present value may itself lie
      // outside, so both limits are checked here. A number that fails keeps the user in the field.
      if (typist.Value() >= field.minimum && typist.Value() <= field.maximum) break;
      SetStatusBar(StatusMark::kInputError, true);
    } else if (key.UnicodeChar != CHAR_NULL) {
      typist.Type(key.UnicodeChar);
    }
  }
  return AnswerWith(request, typist.Value());
}

// A value already outside is brought back too: with 10 to 20 and a step of 3, 25 goes up to 10 and
// down to 20.
DisplayHiiValue StepNumericValue(const EditRequest& request, bool is_upwards) {
  const NumberField field = FieldOf(request);
  if (is_upwards && field.value >= field.maximum) return AnswerWith(request, field.minimum);
  if (!is_upwards && field.value <= field.minimum) return AnswerWith(request, field.maximum);
  const Number stepped = is_upwards ? field.value + field.step : field.value - field.step;
  return AnswerWith(request, std::min(std::max(stepped, field.minimum), field.maximum));
}

}  // namespace formview

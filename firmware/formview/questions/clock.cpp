/*
 * Reads and changes single fields of a date or time right in the bytes of the question's value.
 * GetShape picks the table row that tells where a field lies, how wide it is and how it is shown,
 * and the other methods build on that. ValueWith works on a copy, so the question itself stays as
 * it is.
 */
#include "formview/questions/clock.h"

#include <algorithm>

#include "lib/base/format.h"

namespace formview {
namespace {

// Matches the order of the rows in kDate.
enum DateField : size_t { kMonth, kDay, kYear };

// Above the maximum of every one-byte field, so it can't be mistaken for a value there.
constexpr UINT16 kUnreadable = 0xFF;
constexpr UINT8 kLongestMonth = 31;

UINT8 LastDayOf(const EFI_HII_DATE& date) {
  constexpr UINT8 kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  constexpr UINT8 kFebruary = 2;
  // A month out of range limits nothing beyond the longest month.
  if (date.Month == 0 || date.Month > std::size(kDays)) return kLongestMonth;
  // 2024 and 2000 are leap years, 1900 is not.
  const bool is_leap_year = date.Year % 4 == 0 && (date.Year % 100 != 0 || date.Year % 400 == 0);
  return kDays[date.Month - 1] + (date.Month == kFebruary && is_leap_year ? 1 : 0);
}

// A day that the new month lacks becomes its last; the leap day, in a new year that lacks it, becomes the first.
void AdjustDayOfMonth(EFI_HII_DATE& date, size_t changed_field) {
  // Changing 31 March to April gives 30 April; changing 29 February 2024 to 2023 gives 1 February.
  if (date.Day > LastDayOf(date)) date.Day = changed_field == kYear ? 1 : LastDayOf(date);
}

}  // namespace

struct ClockField::Shape {
  size_t offset;
  size_t size;
  UINT16 maximum;
  UINT8 suppress_flag;
  CHAR16 closing;
};

ClockField::ClockField(const DisplayStatement& question, size_t index) : question_(question), index_(index) {
  // The index goes unchecked into the tables below.
  ASSERT(IsDateOrTime(question) && index < kClockFields);
}

const ClockField::Shape& ClockField::GetShape() const {
  static constexpr Shape kDate[] = {
      {offsetof(EFI_HII_DATE, Month), 1, 12, EFI_QF_DATE_MONTH_SUPPRESS, u'/'},
      {offsetof(EFI_HII_DATE, Day), 1, kLongestMonth, EFI_QF_DATE_DAY_SUPPRESS, u'/'},
      {offsetof(EFI_HII_DATE, Year), 2, UINT16_MAX, EFI_QF_DATE_YEAR_SUPPRESS, u']'},
  };
  static constexpr Shape kTime[] = {
      {offsetof(EFI_HII_TIME, Hour), 1, 23, QF_TIME_HOUR_SUPPRESS, u':'},
      {offsetof(EFI_HII_TIME, Minute), 1, 59, QF_TIME_MINUTE_SUPPRESS, u':'},
      {offsetof(EFI_HII_TIME, Second), 1, 59, QF_TIME_SECOND_SUPPRESS, u']'},
  };
  return IsDate() ? kDate[index_] : kTime[index_];
}

UINT16 ClockField::Value() const {
  // A one-byte field fills only the low byte, so the rest must be zero beforehand.
  UINT16 number = 0;
  MemCopy(&number, &BytesOf(question_.QuestionValue.Value)[GetShape().offset], GetShape().size);
  return number;
}

bool ClockField::IsUnreadable() const { return Value() == kUnreadable; }

UINT16 ClockField::Maximum() const {
  // Depends on the month and year that the question holds now: 30 in April, for instance.
  return IsDate() && index_ == kDay ? LastDayOf(question_.QuestionValue.Value.date) : GetShape().maximum;
}

DisplayHiiValue ClockField::ValueWith(UINT16 number) const {
  DisplayHiiValue value = {.Type = question_.QuestionValue.Type, .Value = question_.QuestionValue.Value};
  MemCopy(&MutableBytesOf(value.Value)[GetShape().offset], &number, GetShape().size);
  // Comes after the new number is written, since the last day depends on it.
  if (IsDate()) AdjustDayOfMonth(value.Value.date, index_);
  return value;
}

INTN ClockField::Column() const {
  // In [12/31/2024] the opening, the month and its slash take 4 columns, the day and its slash 3
  // more.
  constexpr INTN kColumns[kClockFields] = {0, 4, 7};
  return kColumns[index_];
}

size_t ClockField::Digits() const { return 2 * GetShape().size; }

CHAR16 ClockField::Closing() const { return GetShape().closing; }

Result<String> ClockField::Text() const {
  // A date and a time keep their flags in the same place.
  const bool is_suppressed = (OpcodeOf<EFI_IFR_DATE>(question_).Flags & GetShape().suppress_flag) != 0;
  String text = TRY(String::Copy(Opening()));
  // A suppressed field is blank even if it can't be read. Either way the fill is as wide as the
  // digits, so the fields after it keep their columns.
  if (is_suppressed || IsUnreadable()) {
    TRY(text.Append(is_suppressed ? u' ' : u'?', Digits()));
  } else {
    TRY(StrAppendFormat(text, Digits() == 2 ? u"%02d" : u"%04d", Value()));
  }
  TRY(text.Append(Closing()));
  return text;
}

}  // namespace formview

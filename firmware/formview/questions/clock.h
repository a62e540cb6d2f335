// The three fields of a date, shown as [month/day/year], and of a time, shown as [hour:minute:second].
#pragma once

#include "formview/look/records.h"

namespace formview {

inline constexpr size_t kClockFields = 3;

class ClockField {
 public:
  ClockField(const DisplayStatement& question, size_t index);

  UINT16 Value() const;
  // The driver could not read its clock.
  bool IsUnreadable() const;
  UINT16 Minimum() const { return IsDate() ? 1 : 0; }
  UINT16 Maximum() const;
  // The question's value with this field changed, and with a day that its month has.
  DisplayHiiValue ValueWith(UINT16 number) const;

  // The field's text starts this many columns into the question's, and is Opening, the digits and Closing.
  INTN Column() const;
  TextView Opening() const { return index_ == 0 ? u"[" : u""; }
  size_t Digits() const;
  CHAR16 Closing() const;
  Result<String> Text() const;

 private:
  struct Shape;

  bool IsDate() const { return KindOf(question_) == EFI_IFR_DATE_OP; }
  const Shape& GetShape() const;

  const DisplayStatement& question_;
  size_t index_;
};

}  // namespace formview

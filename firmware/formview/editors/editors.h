// The editors. Each runs until the user is done, and gives the answer for the browser or else kNoChange.
#pragma once

#include "formview/look/records.h"
#include "formview/look/screen.h"

namespace formview {

// There is nothing to store: the user gave up, was refused, or chose what was there.
inline constexpr Error kNoChange(EFI_DEVICE_ERROR);

struct EditRequest {
  DisplayFormData& form;
  DisplayStatement& question;
  // Pop-ups go in the middle of this.
  Area area;
  // Where the question's value is shown, and for a date or a time, which field of it is meant.
  INTN column;
  INTN row;
  size_t field;
  // The string of the form's that takes an edited text; 0 for a new one.
  EFI_STRING_ID string_id;
};

Result<DisplayHiiValue> EditStringValue(const EditRequest& request);
// The answer holds the password in its buffer alone: string packages can be exported by anyone.
Result<DisplayHiiValue> ProcessPassword(const EditRequest& request);
// For a one-of or an ordered list.
Result<DisplayHiiValue> RunSelectionPopUp(const EditRequest& request);
// These two are for a number, a date or a time. A step beyond a limit stops there, and from the limit wraps around.
Result<DisplayHiiValue> EditNumericValue(const EditRequest& request);
DisplayHiiValue StepNumericValue(const EditRequest& request, bool is_upwards);

}  // namespace formview

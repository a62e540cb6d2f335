// The editors. Each runs until the user is done, and gives the answer for the browser or else kNoChange.
#pragma once

#include <optional>

#include "formview/look/records.h"
#include "formview/look/screen.h"

namespace formview {

// What an editor answers, unless it fails: the value to store, or kNoChange.
using EditorAnswer = std::optional<DisplayHiiValue>;
// There is nothing to store: the user gave up, was refused, or chose what was there.
inline constexpr std::nullopt_t kNoChange = std::nullopt;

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

Result<EditorAnswer> EditStringValue(const EditRequest& request);
// The answer holds the password in its buffer alone: string packages can be exported by anyone.
Result<EditorAnswer> ProcessPassword(const EditRequest& request);
// For a one-of or an ordered list.
Result<EditorAnswer> RunSelectionPopUp(const EditRequest& request);
// These two are for a number, a date or a time. A step beyond a limit stops there, and from the limit wraps around.
Result<EditorAnswer> EditNumericValue(const EditRequest& request);
DisplayHiiValue StepNumericValue(const EditRequest& request, bool is_upwards);

}  // namespace formview

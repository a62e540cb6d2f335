// What a statement shows in the option column.
#pragma once

#include "formview/look/records.h"

namespace formview {

struct OptionText {
  // Empty for a statement that has none. Each entry of an ordered list is a line.
  String text;
  // The question's value doesn't go with its options, and the text is that of CorrectedValue.
  bool is_mismatch = false;
};

// Dates and times have none here: each of their fields is drawn on its own.
Result<OptionText> GetOptionText(const DisplayStatement& statement, EFI_HII_HANDLE handle);

// The answer that mends a mismatch.
Result<DisplayHiiValue> CorrectedValue(const DisplayStatement& question);

// The text that a string question holds.
Result<String> StringValueOf(const DisplayStatement& question);

}  // namespace formview

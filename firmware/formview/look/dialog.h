// Pop-ups, and waiting for the user's answer.
#pragma once

#include <initializer_list>

#include "formview/look/screen.h"

namespace formview {

using Lines = std::initializer_list<TextView>;

EFI_INPUT_KEY ReadKeyBlocking();

// Draws the lines in a box in the middle of `within`, and gives the area inside its frame, which is `columns` wide if
// there is room. A line that begins with a blank is drawn as an input field.
Area ShowPopUpBox(const Area& within, INTN columns, Lines lines);

// A box that fits the lines, in the middle of the display. It doesn't wait.
void ShowDialog(Lines lines);

enum class Choice { kFirst, kSecond, kCancelled };

// Shows a question until the first letter of either key's name is typed, in any case, or else Escape if `may_cancel`.
Choice AskForChoice(TextView question, TextView choices, TextView first_key, TextView second_key, bool may_cancel);

// Asks whether changed settings are to be saved.
UINT32 EFIAPI FormDisplayConfirmChanges();

}  // namespace formview

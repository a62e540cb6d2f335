// The engine's own texts, and the pop-ups in which it tells or asks the user something.
#pragma once

#include "formview/look/texts.h"
#include "formview/messages.h"
#include "uefi/form_display.h"

namespace formview {

// In the language that the platform had when the driver started.
extern constinit StringTable gTexts;

// A string of the engine's own in the language that the platform has now.
inline Result<String> GetDisplayString(EFI_STRING_ID id) { return FetchHiiString(id, gTexts.Handle()); }

// Shows a message until Enter is pressed.
void Acknowledge(TextView message);

// Whether the user wants what a hot key does. Only the actions that change or end something are asked about.
bool HotKeyAsks(UINT32 action);
Result<bool> ConfirmHotKeyAction(UINT32 action);

// Tells the user the form's BrowserStatus. Gives the action that was chosen, or 0 if there was no choice.
Result<UINT32> ShowBrowserStatus(const DisplayFormData& form);

}  // namespace formview

// What the boot manager's setup pages share: the form browser, the user's last choice, and the reminder to reset.
#pragma once

#include "lib/base/result.h"
#include "uefi/hii_config.h"

namespace bootvane {

// The question that the user chose last, on a page that leaves acting on it to whoever showed the page.
inline constinit EFI_QUESTION_ID gPageCallbackKey = 0;

// Has the browser show a form set, from its first form unless another is given, and notes a request for a reset.
// EFI_NOT_FOUND if there is no browser.
Result<void> ShowFormSet(EFI_HII_HANDLE handle, const EFI_GUID* form_set, EFI_FORM_ID form = 0);

void RequestResetAfterSetup();
bool ResetRequested();
// If a page has asked for a reset: tells the user, waits for ENTER, and resets.
void ResetIfRequested();

}  // namespace bootvane

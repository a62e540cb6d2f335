#include "bootvane/front/setup.h"

#include "bootvane/settings.h"
#include "lib/services/console.h"
#include "lib/services/protocol.h"

namespace bootvane {
namespace {

constinit bool gResetRequested = false;

}  // namespace

Result<void> ShowFormSet(EFI_HII_HANDLE handle, const EFI_GUID* form_set, EFI_FORM_ID form) {
  const auto* browser = TRY(LocateProtocol<EFI_FORM_BROWSER2_PROTOCOL>());
  EFI_BROWSER_ACTION_REQUEST request = EFI_BROWSER_ACTION_REQUEST_NONE;
  const EFI_STATUS status = browser->SendForm(browser, &handle, 1, form_set, form, nullptr, &request);
  if (request == EFI_BROWSER_ACTION_REQUEST_RESET) RequestResetAfterSetup();
  return status;
}

void RequestResetAfterSetup() { gResetRequested = true; }

bool ResetRequested() { return gResetRequested; }

void ResetIfRequested() {
  if (!kRemindsOfReset || !ResetRequested()) return;
  EFI_INPUT_KEY key;
  do {
    key = ConsolePopUpForKey(EFI_LIGHTGRAY | EFI_BACKGROUND_BLUE,
                             {u"Configuration changed. Reset to apply it Now.", u"Press ENTER to reset"});
  } while (key.UnicodeChar != CHAR_CARRIAGE_RETURN);
  gRT->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
}

}  // namespace bootvane

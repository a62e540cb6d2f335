#include "bootvane/flow/policy.h"

#include "bootvane/devices/connect.h"
#include "bootvane/devices/consoles.h"
#include "bootvane/front/front_page.h"
#include "bootvane/screen/logo.h"
#include "bootvane/settings.h"
#include "bootvane/text/language.h"
#include "lib/services/helpers.h"

namespace bootvane {

void SignalEndOfDxe() {
  const Result<Event> event =
      Event::Create(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, EventNotifyNothing, nullptr, &EFI_END_OF_DXE_EVENT_GROUP_GUID);
  if (event) event->Signal();
}

// This board neither tests its memory nor takes capsules.
void BoardBootPolicy(const PolicyMeans& /*means*/) {
  ASSERT_EFI_ERROR(StartBoardConsoles().Status());
  Ignore(ShowBootLogo(BOOT_LOGO_FILE_GUID));
  ConnectEverything();
  gAllDriversConnected = true;
  Ignore(EnterFrontPage(kBootTimeoutSeconds));
}

EFI_STATUS BootAndTellBoard(LOAD_OPTION_RECORD& option) {
  const BootOutcome outcome = BootLoadOption(option);
  if (outcome.status == EFI_SUCCESS) {
    BoardBootSucceeded(option, ModuleStringById(msg::kBootSucceeded));
  } else {
    BoardBootFailed(option, ModuleStringById(msg::kBootFailed), outcome);
  }
  return outcome.status;
}

}  // namespace bootvane

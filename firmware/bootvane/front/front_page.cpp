#include "bootvane/front/front_page.h"

#include "bootvane/devices/console_mode.h"
#include "bootvane/flow/hot_keys.h"
#include "bootvane/flow/performance.h"
#include "bootvane/front/countdown.h"
#include "bootvane/front/front_form.h"
#include "bootvane/front/setup.h"
#include "bootvane/maintenance/maintenance.h"
#include "bootvane/pages/pages.h"
#include "bootvane/reports.h"
#include "bootvane/screen/logo.h"
#include "bootvane/settings.h"
#include "uefi/load_option.h"

namespace bootvane {
namespace {

constinit FrontForm* gFrontForm = nullptr;
constinit bool gHasRecordedModes = false;

// A request holds for one boot, so it is cleared.
bool TakeSetupRequest() {
  const UINT64 requests = ReadVariableAs<UINT64>(u"OsIndications", EFI_GLOBAL_VARIABLE).ValueOr(0);
  if ((requests & EFI_OS_INDICATIONS_BOOT_TO_FW_UI) == 0) return false;
  const UINT64 others = requests & ~EFI_OS_INDICATIONS_BOOT_TO_FW_UI;
  SetOrReport(u"OsIndications", EFI_GLOBAL_VARIABLE, kStoredRuntimeVariable, BytesOf(others));
  return true;
}

void ClearConsole() {
  gST->ConOut->EnableCursor(gST->ConOut, true);
  gST->ConOut->ClearScreen(gST->ConOut);
}

// Boots a hot key's option on the way.
bool IsFrontPageWanted(UINT16 countdown_seconds) {
  if (TakeSetupRequest()) {
    // Reading a key is what connects a deferred keyboard.
    if (EFI_INPUT_KEY key; PcdDeferredConIn) gST->ConIn->ReadKeyStroke(gST->ConIn, &key);
    ClearConsole();
    return true;
  }
  BootPendingHotkeyOption();
  if (countdown_seconds == kNoCountdown) return true;
  const bool is_interrupted = RunBootCountdown(countdown_seconds);
  const bool has_booted = BootPendingHotkeyOption();
  if (!PcdQuietBootScreen || is_interrupted || has_booted) ClearConsole();
  return is_interrupted;
}

// A page that fails leads back to the front page, like one that the user leaves.
void OpenPage(EFI_QUESTION_ID choice) {
  if (choice == FrontForm::kBootManagerKey) {
    BootMaintUninstall();
    Ignore(ShowBootManager());
    Ignore(BootMaintInstall());
  } else if (choice == FrontForm::kDeviceManagerKey) {
    Ignore(ShowDeviceManager());
  } else if (choice == FrontForm::kMaintenanceKey) {
    Ignore(BootMaintStart());
  }
}

Result<void> ServeUntilContinue() {
  if (gFrontForm == nullptr) return Error(EFI_NOT_READY);
  for (;;) {
    Ignore(SwitchConsoleMode(ConsoleUse::kSetup));
    const EFI_QUESTION_ID choice = TRY(gFrontForm->Show());
    if (choice != 0) Report(Progress::kUserSetup);
    if (choice == FrontForm::kContinueKey) return {};
    OpenPage(choice);
  }
}

Result<void> RunFrontPage() {
  ForgetBootLogo();
  Ignore(BootMaintInstall());
  const Result<void> served = ServeUntilContinue();
  ResetIfRequested();
  BootMaintUninstall();
  return served;
}

}  // namespace

Result<void> FrontPageInstall() {
  Ignore(DeviceManagerInstall());
  Ignore(BootManagerInstall());
  Owned<FrontForm> form = TRY(Make<FrontForm>());
  TRY(form->Install());
  gFrontForm = form.Release();
  return {};
}

Result<void> EnterFrontPage(UINT16 countdown_seconds) {
  const Measured measured("BdsTimeOut");
  if (!std::exchange(gHasRecordedModes, true)) RecordConsoleModes();
  return IsFrontPageWanted(countdown_seconds) ? RunFrontPage() : Result<void>();
}

}  // namespace bootvane

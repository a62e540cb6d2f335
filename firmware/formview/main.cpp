// Formview draws the forms that the firmware's form browser hands it, and lets the user edit them.

#include "formview/display_loop.h"
#include "formview/look/dialog.h"
#include "formview/look/frame.h"
#include "formview/notices.h"
#include "lib/hii/protocols.h"
#include "lib/services/image.h"
#include "lib/services/protocol.h"

namespace formview {
namespace {

constexpr EFI_GUID FORM_DISPLAY_PACKAGE_LIST_GUID = "c5a80d42-7e13-4b96-8f2d-31b6e94a07c8"_guid;

EFI_STATUS EFIAPI FormDisplayShowForm(DisplayFormData* form, DisplayUserInput* input) {
  if (form == nullptr) return EFI_INVALID_PARAMETER;
  if (form->BrowserStatus != 0) {
    const UINT32 action = TRY(ShowBrowserStatus(*form));
    if (action != 0 && input != nullptr) input->Action = action;
    return EFI_SUCCESS;
  }
  if (input == nullptr) return EFI_INVALID_PARAMETER;
  const Area statement_area = TRY(DrawPageFrame(*form));
  *input = TRY(RunFormDisplayLoop(*form, statement_area, *input));
  return EFI_SUCCESS;
}

void EFIAPI FormDisplayEnd() { ClearFormDisplay(); }

constinit FORM_DISPLAY_PROTOCOL gFormDisplay = {FormDisplayShowForm, FormDisplayEnd, FormDisplayConfirmChanges};
constinit InstalledProtocol gInstalled;

// The texts last as long as the driver, for a browser that doesn't copy them.
void RegisterHotKeys() {
  static constexpr EFI_INPUT_KEY kSaveKey = {.ScanCode = SCAN_F10};
  static constexpr EFI_INPUT_KEY kDefaultsKey = {.ScanCode = SCAN_F9};
  const auto* browser = FindProtocol<FORM_BROWSER_HOT_KEY_PROTOCOL>();
  if (browser == nullptr) return;
  browser->RegisterHotKey(&kSaveKey, DISPLAY_ACTION_SUBMIT, 0, gTexts[msg::kSaveKeyHelp].CStr());
  browser->RegisterHotKey(&kDefaultsKey, DISPLAY_ACTION_DEFAULT, EFI_HII_DEFAULT_CLASS_STANDARD,
                          gTexts[msg::kDefaultsKeyHelp].CStr());
}

Result<void> FormDisplayDriverEntry() {
  // Not among the libraries' constructors, where a lack of memory would stop the machine.
  TRY(DisplayLibConstructor());
  TRY(gTexts.Load(FORM_DISPLAY_PACKAGE_LIST_GUID, msg::kPackages, msg::kReconnectRequired));
  gInstalled = TRY(InstallProtocol(nullptr, gFormDisplay));
  RegisterHotKeys();
  return {};
}

Result<void> FormDisplayDriverUnload() { return gInstalled.Uninstall(); }

void ReleaseTexts() {
  gTexts = {};
  DisplayLibDestructor();
}

constexpr Library kLibraries[] = {{HiiServicesConstructor}, {.destructor = ReleaseTexts}};

}  // namespace
}  // namespace formview

constinit const ImageDefinition gImage = {.libraries = formview::kLibraries,
                                          .entry = formview::FormDisplayDriverEntry,
                                          .unload = formview::FormDisplayDriverUnload};

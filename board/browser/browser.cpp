#include "board/browser/browser.h"

#include <list>

#include "board/browser/session.h"
#include "board/hii/config_string.h"
#include "lib/base/tables.h"

namespace board {
namespace {

std::vector<HotKey> gHotKeys;
// A callback may show another form set; the last is the one on the screen.
std::list<Session> gSessions;

EFI_STATUS EFIAPI SendForm(const EFI_FORM_BROWSER2_PROTOCOL* /*self*/, const EFI_HII_HANDLE* handles, UINTN count,
                           const EFI_GUID* form_set, EFI_FORM_ID form, const EFI_SCREEN_DESCRIPTOR* screen,
                           EFI_BROWSER_ACTION_REQUEST* request) {
  if (handles == nullptr || count != 1 || handles[0] == nullptr) return EFI_INVALID_PARAMETER;
  Session& session = gSessions.emplace_back(handles[0], form_set != nullptr ? std::optional(*form_set) : std::nullopt,
                                            screen, gHotKeys);
  const Result<void> outcome = session.Run(form);
  if (request != nullptr)
    *request = session.NeedsReset() ? EFI_BROWSER_ACTION_REQUEST_RESET : EFI_BROWSER_ACTION_REQUEST_NONE;
  gSessions.pop_back();
  return outcome.Status();
}

// The text is "OFFSET=…&WIDTH=…&VALUE=…", without a header.
EFI_STATUS EFIAPI BrowserCallback(const EFI_FORM_BROWSER2_PROTOCOL* /*self*/, UINTN* size, EFI_STRING text,
                                  BOOLEAN retrieves, const EFI_GUID* guid, const CHAR16* name) {
  if (retrieves ? size == nullptr : text == nullptr) return EFI_INVALID_PARAMETER;
  Value* edited = gSessions.empty() ? nullptr : gSessions.back().FindEdited(guid, name);
  if (edited == nullptr) return EFI_NOT_FOUND;
  const std::u16string header = u"GUID=&NAME=&PATH=";
  if (!retrieves) {
    const ConfigResult<size_t> needed = ConfigToBlock(header + u"&" + text, *edited);
    if (!needed) return needed.error().status;
    return *needed <= edited->size() ? EFI_SUCCESS : EFI_BUFFER_TOO_SMALL;
  }
  const ConfigResult<std::u16string> response = BlockToConfig(header + WholeBlockRequest(edited->size()), *edited);
  if (!response) return response.error().status;
  const size_t length = response->size() - header.size();
  if (std::exchange(*size, length * sizeof(CHAR16)) < length * sizeof(CHAR16)) return EFI_BUFFER_TOO_SMALL;
  if (text == nullptr) return EFI_INVALID_PARAMETER;
  std::copy_n(response->c_str() + header.size() + 1, length, text);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI RegisterHotKey(const EFI_INPUT_KEY* key, UINT32 action, UINT16 default_id, const CHAR16* help) {
  if (key == nullptr || help == nullptr) return EFI_INVALID_PARAMETER;
  std::erase_if(gHotKeys, [key](const HotKey& known) { return known.key.ScanCode == key->ScanCode; });
  gHotKeys.push_back({*key, action, default_id, help});
  return EFI_SUCCESS;
}

EFI_FORM_BROWSER2_PROTOCOL gBrowser = {SendForm, BrowserCallback};
FORM_BROWSER_HOT_KEY_PROTOCOL gHotKeyRegistry = {.RegisterHotKey = RegisterHotKey};

}  // namespace

void FormBrowser::PowerOn() {
  EFI_HANDLE handle = nullptr;
  ASSERT_EFI_ERROR(gBS->InstallMultipleProtocolInterfaces(&handle, &EFI_FORM_BROWSER2_PROTOCOL_GUID, &gBrowser,
                                                          &FORM_BROWSER_HOT_KEY_PROTOCOL_GUID, &gHotKeyRegistry,
                                                          nullptr));
}

void FormBrowser::PowerOff() {
  gSessions.clear();
  gHotKeys.clear();
}

}  // namespace board

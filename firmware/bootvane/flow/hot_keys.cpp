#include "bootvane/flow/hot_keys.h"

#include "bootvane/devices/connect.h"
#include "bootvane/flow/policy.h"
#include "bootvane/reports.h"
#include "bootvane/settings.h"
#include "lib/base/served.h"
#include "lib/load_option/hot_key.h"
#include "lib/services/event.h"
#include "lib/services/protocol.h"

namespace bootvane {
namespace {

// A hot key with either the left or the right modifier keys.
struct HotkeyEntry {
  HotKey key;
  UINT32 shift_state;
  // How many of its strokes have come so far.
  size_t waiting_key = 0;
};

struct Modifier {
  UINT32 stored;
  UINT32 left;
  UINT32 right;
};

constexpr Modifier kModifiers[] = {
    {EFI_KEY_OPTION_SHIFT_PRESSED, EFI_LEFT_SHIFT_PRESSED, EFI_RIGHT_SHIFT_PRESSED},
    {EFI_KEY_OPTION_CONTROL_PRESSED, EFI_LEFT_CONTROL_PRESSED, EFI_RIGHT_CONTROL_PRESSED},
    {EFI_KEY_OPTION_ALT_PRESSED, EFI_LEFT_ALT_PRESSED, EFI_RIGHT_ALT_PRESSED},
    {EFI_KEY_OPTION_LOGO_PRESSED, EFI_LEFT_LOGO_PRESSED, EFI_RIGHT_LOGO_PRESSED},
    {EFI_KEY_OPTION_MENU_PRESSED, EFI_MENU_KEY_PRESSED, EFI_MENU_KEY_PRESSED},
    {EFI_KEY_OPTION_SYS_REQ_PRESSED, EFI_SYS_REQ_PRESSED, EFI_SYS_REQ_PRESSED},
};

constinit Vector<HotkeyEntry> gHotkeyList;
constinit std::optional<LOAD_OPTION_RECORD> gPendingHotkeyOption;
constinit void* gKeyboardRegistration = nullptr;

Result<void> HotkeyAddFromKeyOption(UINT16 number) {
  const HotKey key = TRY(ReadHotKey(number));
  // A keyboard reports no modifier on its own.
  if (key.Keys().empty() || !KeyOptionCrcMatches(key)) return {};
  UINT32 left = EFI_SHIFT_STATE_VALID;
  UINT32 right = EFI_SHIFT_STATE_VALID;
  for (const Modifier& modifier : kModifiers) {
    if ((key.key_data & modifier.stored) == 0) continue;
    left |= modifier.left;
    right |= modifier.right;
  }
  TRY(gHotkeyList.Append({key, left}));
  return left == right ? Result<void>() : gHotkeyList.Append({key, right});
}

// Takes one stroke, and tells whether it completes the sequence.
bool Advance(HotkeyEntry& entry, const EFI_KEY_DATA& stroke) {
  const EFI_INPUT_KEY expected = entry.key.Keys()[entry.waiting_key];
  const UINT32 shift_state = stroke.KeyState.KeyShiftState;
  const bool matches = stroke.Key.ScanCode == expected.ScanCode && stroke.Key.UnicodeChar == expected.UnicodeChar &&
                       ((shift_state & EFI_SHIFT_STATE_VALID) == 0 || shift_state == entry.shift_state);
  const bool is_complete = matches && entry.waiting_key + 1 == entry.key.Keys().size();
  entry.waiting_key = matches && !is_complete ? entry.waiting_key + 1 : 0;
  return is_complete;
}

Result<void> HotkeyKeystrokeNotify(const EFI_KEY_DATA& stroke) {
  if (gPendingHotkeyOption) return {};
  for (HotkeyEntry& entry : gHotkeyList) {
    if (!Advance(entry, stroke)) continue;
    Result<LOAD_OPTION_RECORD> option = LoadOptionFromVariable(OptionKind::kBoot, entry.key.boot_option);
    if (option) gPendingHotkeyOption = *std::move(option);
  }
  return {};
}

Result<void> RegisterHotkeysOnInput(EFI_HANDLE keyboard) {
  auto* input = TRY(HandleProtocol<EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL>(keyboard));
  for (const HotkeyEntry& entry : gHotkeyList) {
    for (const EFI_INPUT_KEY key : entry.key.Keys()) {
      const EFI_KEY_DATA stroke = {key, {entry.shift_state, 0}};
      void* registration = nullptr;
      TRY(input->RegisterKeyNotify(input, &stroke, Member<HotkeyKeystrokeNotify>::Call, &registration));
    }
  }
  return {};
}

void EFIAPI HotkeyInputDeviceNotify(EFI_EVENT /*event*/, void* /*context*/) {
  EFI_HANDLE keyboard = nullptr;
  UINTN size = sizeof keyboard;
  while (!EFI_ERROR(gBS->LocateHandle(ByRegisterNotify, nullptr, gKeyboardRegistration, &size, &keyboard))) {
    Ignore(RegisterHotkeysOnInput(keyboard));
  }
}

}  // namespace

Result<void> StartHotkeyService() {
  constexpr UINT32 kKeySupport = EFI_BOOT_OPTION_SUPPORT_KEY | EFI_BOOT_OPTION_SUPPORT_COUNT;
  constexpr UINT32 kSupport = EFI_BOOT_OPTION_SUPPORT_APP | (PcdDeferredConIn ? 0 : kKeySupport);
  SetOrReport(u"BootOptionSupport", EFI_GLOBAL_VARIABLE, kVolatileRuntimeVariable, BytesOf(kSupport));

  for (const UINT16 number : TRY(KeyOptionNumbersAscending())) Ignore(HotkeyAddFromKeyOption(number));
  Event on_keyboard = TRY(Event::Create(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, HotkeyInputDeviceNotify));
  TRY(gBS->RegisterProtocolNotify(&EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL_GUID, on_keyboard.Get(), &gKeyboardRegistration));
  on_keyboard.Release();
  return {};
}

bool BootPendingHotkeyOption() {
  if (!gPendingHotkeyOption) return false;
  // It stays pending while it runs, so that no stroke replaces it.
  LOAD_OPTION_RECORD& option = *gPendingHotkeyOption;
  Ignore(ConnectPathInstances(option.path));
  gST->ConOut->Reset(gST->ConOut, false);
  BootAndTellBoard(option);
  const RaisedTpl no_strokes(TPL_NOTIFY);
  gPendingHotkeyOption.reset();
  return true;
}

}  // namespace bootvane

#include "shell/core/protocol/key_monitors.h"

#include "lib/services/protocol.h"
#include "lib/shell/print.h"
#include "shell/core/messages.h"
#include "shell/core/state/core_state.h"

namespace shell {
namespace {

constexpr UINT32 kLeftControl = EFI_SHIFT_STATE_VALID | EFI_LEFT_CONTROL_PRESSED;
constexpr UINT32 kRightControl = EFI_SHIFT_STATE_VALID | EFI_RIGHT_CONTROL_PRESSED;

constexpr CHAR16 ControlCharacter(CHAR16 letter) { return letter - u'a' + 1; }

constinit Vector<void*> gKeyHandles;

bool IsWithControl(const EFI_KEY_DATA& key, CHAR16 letter) {
  const UINT32 shift = key.KeyState.KeyShiftState;
  return key.Key.UnicodeChar == letter && (shift == kLeftControl || shift == kRightControl);
}

EFI_STATUS EFIAPI ShellKeyNotify(EFI_KEY_DATA* key) {
  if (IsWithControl(*key, u'c') || key->Key.UnicodeChar == ControlCharacter(u'c')) {
    EFI_EVENT execution_break = gShellInfoObject.NewEfiShellProtocol->ExecutionBreak;
    return execution_break != nullptr ? gBS->SignalEvent(execution_break) : EFI_UNSUPPORTED;
  }
  if (IsHaltKey(*key)) gShellInfoObject.HaltOutput = true;
  return EFI_SUCCESS;
}

EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL* Keyboard() {
  return FindProtocol<EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL>(gST->ConsoleInHandle);
}

// Keyboards report such a key as the letter or as its control character, with either control key.
Result<void> WatchControlKey(CHAR16 letter) {
  EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL* keyboard = Keyboard();
  if (keyboard == nullptr) {
    ShellLibPrintHii({gShellInfoObject.HiiHandle, msg::kNoInputEx});
    return {};
  }
  for (const CHAR16 character : {letter, ControlCharacter(letter)}) {
    for (const UINT32 shift : {kLeftControl, kRightControl}) {
      const EFI_KEY_DATA key = {.Key = {.UnicodeChar = character}, .KeyState = {.KeyShiftState = shift}};
      void* handle = nullptr;
      TRY(gKeyHandles.Reserve(gKeyHandles.size() + 1));
      TRY(keyboard->RegisterKeyNotify(keyboard, &key, ShellKeyNotify, &handle));
      TRY(gKeyHandles.Append(handle));
    }
  }
  return {};
}

}  // namespace

bool IsHaltKey(const EFI_KEY_DATA& key) { return key.Key.ScanCode == SCAN_NULL && IsWithControl(key, u's'); }

Result<void> ShellStartBreakMonitor() { return WatchControlKey(u'c'); }
Result<void> ShellStartHaltMonitor() { return WatchControlKey(u's'); }

void ShellStopMonitors() {
  if (EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL* keyboard = Keyboard()) {
    for (void* handle : gKeyHandles) keyboard->UnregisterKeyNotify(keyboard, handle);
  }
  gKeyHandles = {};
}

}  // namespace shell

#include "board/core/watchdog.h"

#include "board/core/events.h"
#include "board/core/hex.h"
#include "board/core/machine.h"
#include "board/core/report.h"
#include "uefi/status.h"

namespace board {
namespace {

std::optional<Duration> deadline;
UINT64 reason = 0;

EFI_STATUS EFIAPI SetWatchdogTimer(UINTN seconds, UINT64 code, UINTN /*data_size*/, const CHAR16* /*data*/) {
  deadline = seconds == 0 ? std::nullopt : std::optional(Now() + Delay(seconds, std::chrono::seconds{1}));
  reason = code;
  return EFI_SUCCESS;
}

}  // namespace

void StartWatchdog(EFI_BOOT_SERVICES& services) {
  deadline.reset();
  services.SetWatchdogTimer = SetWatchdogTimer;
}

std::optional<Duration> WatchdogDeadline() { return deadline; }

void CheckWatchdog(Duration now) {
  if (!deadline || now < *deadline) return;
  WriteDebugLog("board: the watchdog expired with code " + Hex(reason) + "\n");
  Reset();
}

}  // namespace board

/*
 * Keeps the watchdog as a deadline on the board's clock. SetWatchdogTimer only notes it, and
 * nothing happens until CheckWatchdog is called with a time at or past it.
 */
#include "board/core/watchdog.h"

#include "board/core/events.h"
#include "board/core/hex.h"
#include "board/core/machine.h"
#include "board/core/report.h"
#include "uefi/status.h"

namespace board {
namespace {

std::optional<Duration> gDeadline;
UINT64 gReason = 0;

EFI_STATUS EFIAPI SetWatchdogTimer(UINTN seconds, UINT64 code, UINTN /*data_size*/, const CHAR16* /*data*/) {
  // Zero seconds disarms; another value replaces the former deadline and counts from now.
  gDeadline = seconds == 0 ? std::nullopt : std::optional(Now() + Delay(seconds, std::chrono::seconds{1}));
  gReason = code;
  return EFI_SUCCESS;
}

}  // namespace

void StartWatchdog(EFI_BOOT_SERVICES& services) {
  gDeadline.reset();
  services.SetWatchdogTimer = SetWatchdogTimer;
}

std::optional<Duration> WatchdogDeadline() { return gDeadline; }

void CheckWatchdog(Duration now) {
  if (!gDeadline || now < *gDeadline) return;
  WriteDebugLog("board: the watchdog expired with code " + Hex(gReason) + "\n");
  Reset();
}

}  // namespace board

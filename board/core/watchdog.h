// The watchdog timer. Like every timer of the board, it is looked at inside boot services only.
#pragma once

#include <optional>

#include "board/core/clock.h"
#include "uefi/boot_services.h"

namespace board {

// Fills in SetWatchdogTimer. The watchdog starts disarmed.
void StartWatchdog(EFI_BOOT_SERVICES& services);

std::optional<Duration> WatchdogDeadline();

// Resets the machine if the watchdog has expired.
void CheckWatchdog(Duration now);

}  // namespace board

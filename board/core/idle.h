// Waiting: the only places where the board sleeps, or where the fast clock skips.
#pragma once

#include "uefi/boot_services.h"

namespace board {

// Fills in WaitForEvent and Stall.
void StartIdling(EFI_BOOT_SERVICES& services);

}  // namespace board

// What the drivers are owed before they start: the list of hand-off blocks, and the DXE services with their dispatcher.
#pragma once

#include "uefi/base.h"

namespace board {

// Installs both configuration tables.
void StartDxe();

// Loads and starts the drivers of every firmware volume, in the volume's order and each only once. EFI_NOT_FOUND if
// there was none left, and EFI_ALREADY_STARTED when called by a driver that is being started.
EFI_STATUS EFIAPI DispatchDrivers();

}  // namespace board

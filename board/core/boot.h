// What runs once the devices are on: the drivers, and then the boot manager or one application.
#pragma once

#include <string>

#include "board/core/firmware_volume.h"

namespace board {

[[noreturn]] void BootThroughManager();

// Connects all devices and starts the application in the file `guid`. Returns the low byte of its status.
int BootApplication(const FirmwareVolume& volume, const EFI_GUID& guid, std::u16string load_options);

}  // namespace board

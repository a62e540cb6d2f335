// The boot manager page and the device manager, as the front page sees them.
#pragma once

#include "lib/base/result.h"

namespace bootvane {

// Both are called once, at power-on.
Result<void> BootManagerInstall();
Result<void> DeviceManagerInstall();

// Lists the boot options, and boots the one that the user chooses.
Result<void> ShowBootManager();
// Returns when the user leaves the device manager, and the pages that it leads to, for the front page.
Result<void> ShowDeviceManager();

}  // namespace bootvane

// Choosing the device tree and installing it as a configuration table. Its sources are device paths as text.
#pragma once

#include "lib/base/string.h"
#include "lib/base/vector.h"
#include "lib/device_path/device_path.h"

namespace treeplant {

// The operator's choice, in the variable "Fdt". Storing an empty text deletes it.
Result<String> ReadStoredPath();
Result<void> StorePath(TextView text);

// The platform's choices, from the configuration database, in order.
Result<Vector<TextView>> PlatformPaths();

// Through the firmware's protocol; EFI_INVALID_PARAMETER for a text that it refuses.
Result<DevicePath> DevicePathOfText(const String& text);

// A failure leaves the installed tree alone.
Result<void> InstallFdt(const String& text);
// Installs the first tree that loads, the operator's before the platform's, and gives its path.
Result<String> FdtInstallFromSources();

}  // namespace treeplant

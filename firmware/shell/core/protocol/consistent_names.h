// Mapping names, such as "HD0d0b:", that depend on where a device is and not on the order in which it was found.
#pragma once

#include "lib/base/string.h"
#include "lib/base/vector.h"
#include "lib/device_path/device_path.h"

namespace shell {

// The texts of the hardware paths that have storage below them, sorted.
using ConsistMapTable = Vector<String>;

Result<ConsistMapTable> ConsistMapBuildTable();
// EFI_NOT_FOUND when the device's hardware is not in the table.
Result<String> ConsistMapMakeName(DevicePathView path, const ConsistMapTable& table);

}  // namespace shell

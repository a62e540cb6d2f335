// Loading a file by its device path: from a file system, a firmware volume, a range of memory, PXE or a TFTP server.
#pragma once

#include "lib/base/bytes.h"
#include "lib/device_path/device_path.h"

namespace treeplant {

// EFI_UNSUPPORTED when the path leads to none of these.
Result<Bytes> BdsLoadWholeFile(DevicePathView path);

}  // namespace treeplant

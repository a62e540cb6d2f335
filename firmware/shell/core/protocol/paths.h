// Shell paths, such as "FS0:\efi\x.efi", and the device paths that they stand for.
#pragma once

#include "lib/base/string.h"
#include "lib/device_path/device_path.h"

namespace shell {

// The path with its mapping name, resolved against the current directory. EFI_NOT_FOUND when it needs one and there
// is none.
Result<String> ShellAbsolutePath(TextView path);

// Both are EFI_NOT_FOUND when no mapping fits.
Result<DevicePath> ShellDevicePathFromFilePath(TextView path);
Result<String> ShellFilePathFromDevicePath(DevicePathView path);

}  // namespace shell

// Running a UEFI application, with shell parameters of its own.
#pragma once

#include "lib/base/string.h"
#include "lib/device_path/device_path.h"
#include "lib/services/loaded_image.h"

namespace shell {

// Loads the image that a device path names, without starting it. A file on a volume is read through recovery's door, as
// every file opened by name is, so that what is loaded is the file's whole contents, even where a replacement of it
// stopped and could not be finished; any other path is the firmware's own to load.
Result<LoadedImage> LoadImageFile(EFI_HANDLE parent, DevicePathView path);

// Fails when the image cannot be started. The value is the image's own exit status; for a driver, which is refused with
// a message, it is EFI_UNSUPPORTED. The environment is that of ScopedEnvironment.
Result<EFI_STATUS> ShellExecuteDevicePath(EFI_HANDLE parent, DevicePathView path, TextView command_line,
                                          const CHAR16* const* environment);

}  // namespace shell

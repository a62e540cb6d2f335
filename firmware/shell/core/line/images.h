// Running a UEFI application, with shell parameters of its own.
#pragma once

#include "lib/base/string.h"
#include "lib/device_path/device_path.h"

namespace shell {

// Fails when the image cannot be started. The value is the image's own exit status; for a driver, which is refused with
// a message, it is EFI_UNSUPPORTED. The environment is that of ScopedEnvironment.
Result<EFI_STATUS> ShellExecuteDevicePath(EFI_HANDLE parent, DevicePathView path, TextView command_line,
                                          const CHAR16* const* environment);

}  // namespace shell

// Files of HII package lists, as the database exports them. A list belongs to the device that its device-path package
// names. Failures have been announced.
#pragma once

#include "shell/commands/driver/conventions.h"

namespace shell::driver1 {

// The device's list, or for null all. A failure leaves no file.
Result<void> DrvCfgExportToFile(Invocation& call, EFI_HANDLE device, TextView name);
// The file's one list for the device, or for null each list for its own. Nothing is taken from a damaged file.
Result<void> DrvCfgImportFromFile(Invocation& call, EFI_HANDLE device, TextView name);

}  // namespace shell::driver1

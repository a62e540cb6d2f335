// Publishing the shell protocol.
#pragma once

#include "lib/base/result.h"
#include "shell/core/protocol/key_monitors.h"
#include "uefi/shell.h"

namespace shell {

// Installs this shell's instance, in place of those of the shells that are running already.
Result<EFI_SHELL_PROTOCOL*> ShellProtocolInstallInstance();
// Undoes that, and stops the monitors.
void ShellProtocolRemoveInstance();

}  // namespace shell

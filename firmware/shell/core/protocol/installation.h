// Publishing the shell protocol, and watching the keyboard for CTRL-C and CTRL-S.
#pragma once

#include "lib/base/result.h"
#include "uefi/shell.h"

namespace shell {

// Installs this shell's instance, in place of those of the shells that are running already.
Result<EFI_SHELL_PROTOCOL*> ShellProtocolInstallInstance();
// Undoes that, and stops the monitors.
void ShellProtocolRemoveInstance();

// CTRL-C signals ExecutionBreak; CTRL-S sets HaltOutput. On a console that cannot tell, each says so and succeeds.
Result<void> ShellStartBreakMonitor();
Result<void> ShellStartHaltMonitor();

}  // namespace shell

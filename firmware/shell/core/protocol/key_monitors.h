// Watching the keyboard for CTRL-C and CTRL-S while commands run.
#pragma once

#include "lib/base/result.h"
#include "uefi/console.h"

namespace shell {

// CTRL-C signals ExecutionBreak; CTRL-S sets HaltOutput. On a console that cannot tell, each says so and succeeds.
Result<void> ShellStartBreakMonitor();
Result<void> ShellStartHaltMonitor();
void ShellStopMonitors();

bool IsHaltKey(const EFI_KEY_DATA& key);

}  // namespace shell

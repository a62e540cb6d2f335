// The console logger: the system table's ConOut while the shell runs. It keeps the scroll-back and pauses output.
#pragma once

#include "lib/base/result.h"

namespace shell {

// Puts the logger into the system table and ShellInfoObject.ConsoleInfo; a failure leaves both as they were.
Result<void> LoggerConOutInstall(UINTN screen_count);
void LoggerConOutRemove();

// Before each prompt: accepts output again after a "Q" at a page break, and starts a new page.
void LoggerStartPage();

}  // namespace shell

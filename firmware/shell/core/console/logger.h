// The console logger: the system table's ConOut while the shell runs. It keeps the scroll-back and pauses output.
#pragma once

#include "lib/base/result.h"

namespace shell {

// Puts the logger into the system table and gShellInfoObject.ConsoleInfo; a failure leaves both as they were.
Result<void> LoggerConOutInstall(UINTN screen_count);
void LoggerConOutRemove();

// Before each prompt: accepts output again after a "Q" at a page break, and starts a new page.
void LoggerStartPage();

enum class ScrollDirection { kBack, kForward };

// Moves the view by half a screen, as far as there are rows to show.
void LoggerScrollHistory(ScrollDirection direction);
// Returns to the live screen.
void LoggerEndScrolling();

}  // namespace shell

// The top setup page, and the way to it: the operating system's request, hot keys and the countdown.
#pragma once

#include "lib/base/result.h"

namespace bootvane {

// Once, at power-on: the front page and the pages that it leads to.
Result<void> FrontPageInstall();

// Returns when booting is to go on: after the countdown (or kNoCountdown), or when the user chooses "Continue".
// Fails if the page was wanted and could not be shown.
Result<void> EnterFrontPage(UINT16 countdown_seconds);

}  // namespace bootvane

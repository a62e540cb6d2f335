// The shell's life, from start-up to shut-down.
#pragma once

#include "lib/base/result.h"

namespace shell {

// The status is the code of the exit that ended the shell, or that of the step that failed. All that start-up installed
// or replaced is as before; only the volatile variables stay.
Result<void> ShellMain();

}  // namespace shell

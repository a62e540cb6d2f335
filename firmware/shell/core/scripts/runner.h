// Running a script, line by line.
#pragma once

#include "lib/base/string.h"

namespace shell {

// The words of `command_line` become %0 and on. Fails only when the script cannot be started: the value is the code of
// the "exit /b" that ended it, or else 0.
Result<UINT64> ShellRunScriptFile(TextView path, TextView command_line);

}  // namespace shell

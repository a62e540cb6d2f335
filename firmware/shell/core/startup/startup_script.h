// What the shell runs before its first prompt.
#pragma once

#include "lib/base/result.h"

namespace shell {

// The file named on the shell's command line, or else startup.nsh after a countdown. Fails when that cannot be run.
Result<void> ShellRunStartupScript();

}  // namespace shell

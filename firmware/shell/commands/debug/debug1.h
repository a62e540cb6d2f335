// The Debug1 profile: editors, variables, compression, and views of memory and devices.
#pragma once

#include "lib/shell/command.h"

namespace shell {

Result<void> Debug1CommandsConstructor();
void Debug1CommandsDestructor();

}  // namespace shell

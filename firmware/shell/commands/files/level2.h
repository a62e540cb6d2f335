// The level-2 command set: files, mappings, variables, the clock and the loading of drivers.
#pragma once

#include "lib/shell/command.h"

namespace shell {

Result<void> Level2CommandsConstructor();
void Level2CommandsDestructor();

}  // namespace shell

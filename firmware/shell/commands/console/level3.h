// The level-3 command set: what an operator at the console needs.
#pragma once

#include "lib/shell/command.h"

namespace shell {

Result<void> Level3CommandsConstructor();
void Level3CommandsDestructor();

}  // namespace shell

// The level-1 command set: the control flow of scripts.
#pragma once

#include "lib/shell/command.h"
#include "shell/core/state/build_settings.h"

namespace shell {

Result<void> Level1CommandsConstructor();
void Level1CommandsDestructor();

// A build without the help command registers no help pages.
constexpr EFI_STRING_ID Level1Help(EFI_STRING_ID page) { return PcdShellSupportLevel >= 3 ? page : 0; }

}  // namespace shell

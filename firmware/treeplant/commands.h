// The two commands that the driver adds to the shell.
#pragma once

#include "lib/shell/command.h"

namespace treeplant {

extern const CommandSet kCommands;
extern EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL gSetfdtDynamicCommand;
extern EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL gDumpfdtDynamicCommand;

}  // namespace treeplant

// The shell protocol's table: thin adapters from the standard's pointers and status codes to the core.
#pragma once

#include "uefi/shell.h"

namespace shell {

extern EFI_SHELL_PROTOCOL gShellProtocolInstance;

}  // namespace shell

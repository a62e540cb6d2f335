// Makes a command set known to the shell. lib/shell/command.h tells how a command is written.
#pragma once

#include "lib/shell/command.h"

namespace shell {

// Installs the set's strings, and registers its commands and aliases; a name that is taken is passed over. A set above
// the build's support level, or whose profile the build leaves out, does nothing. UninstallCommandStrings is all the
// undoing that it needs.
Result<void> RegisterCommandSet(const CommandSet& set);

}  // namespace shell

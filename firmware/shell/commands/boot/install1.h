// bcfg, which is all of the profile "Install1" and belongs to the profile "Debug1" as well.
#pragma once

#include "lib/shell/command.h"

namespace shell {

namespace bcfg {
// bcfg in the debug set's profile, and gated by that set's bit.
extern const CommandSet kInDebug1;
}  // namespace bcfg

// Registers bcfg in the profile of `in_profile`, one of its two tables, unless it is registered already: the first
// registration names its profile, as the two share its strings.
Result<void> BcfgCommandRegister(const CommandSet& in_profile);
// Does nothing unless it is registered.
void BcfgCommandUnregister();

Result<void> Install1CommandsConstructor();
void Install1CommandsDestructor();

}  // namespace shell

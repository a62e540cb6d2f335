// bcfg, which is all of the profile "Install1" and belongs to the profile "Debug1" as well.
#pragma once

#include "lib/base/string.h"

namespace shell {

// The first call decides the profile, a literal; later ones do nothing.
Result<void> BcfgCommandRegister(TextView profile);
// Does nothing unless it is registered.
void BcfgCommandUnregister();

Result<void> Install1CommandsConstructor();
void Install1CommandsDestructor();

}  // namespace shell

// The network command set: ping and ifconfig.
#pragma once

#include "lib/shell/command.h"

namespace shell {

Result<void> Network1CommandsConstructor();
void Network1CommandsDestructor();

}  // namespace shell

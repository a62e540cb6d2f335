// The command set of the profile "Driver1": handles, drivers and the devices that they manage.
#pragma once

#include "lib/base/result.h"

namespace shell {

Result<void> Driver1CommandsConstructor();
void Driver1CommandsDestructor();

}  // namespace shell

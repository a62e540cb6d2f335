// Connects the devices that the console variables name.
#pragma once

#include "lib/base/result.h"

namespace shell::driver1 {

// Tries all six variables. Fails if any is missing or damaged, or names no device that could be connected.
Result<void> ReconnectConsoles();

}  // namespace shell::driver1

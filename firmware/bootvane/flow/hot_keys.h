// Hot keys: sequences of strokes, from the Key#### variables, that each choose a boot option.
#pragma once

#include "lib/base/result.h"

namespace bootvane {

// Announces the support for hot keys, reads them, and registers them with every keyboard that appears from now on.
Result<void> StartHotkeyService();

// Boots the option whose hot key has been completed, if there is one, and tells whether there was.
bool BootPendingHotkeyOption();

}  // namespace bootvane

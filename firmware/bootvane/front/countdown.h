// The seconds before booting, in which the user may ask for the front page.
#pragma once

#include "uefi/base.h"

namespace bootvane {

// Whether a key other than ENTER was pressed. With no seconds, that is a key which is already waiting.
bool RunBootCountdown(UINT16 seconds);

}  // namespace bootvane

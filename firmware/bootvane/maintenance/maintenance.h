// The boot maintenance manager, as the front page sees it.
#pragma once

#include "lib/base/result.h"

namespace bootvane {

// Its form sets exist while the front page is open, except while the boot manager page is. Uninstalling is harmless
// after an installation that failed.
Result<void> BootMaintInstall();
void BootMaintUninstall();

// One visit; returns when the user leaves.
Result<void> BootMaintStart();

}  // namespace bootvane

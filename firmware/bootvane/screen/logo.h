// The logo that is shown while booting, and the report of it for the operating system.
#pragma once

#include "lib/base/result.h"

namespace bootvane {

// Draws the platform's badges if it has any, or else this file of a firmware volume in the middle of the screen.
Result<void> ShowBootLogo(const EFI_GUID& logo_file);

// Reports that the logo is no longer on the screen.
void ForgetBootLogo();

}  // namespace bootvane

// The driver health page, which the device manager leads to.
#pragma once

#include "lib/base/result.h"

namespace bootvane {

// The GUID must outlive the page.
Result<void> DriverHealthInstall(const EFI_GUID& package_list);

// Shows the page again after every repair, until the user leaves or the machine has to be reset.
Result<void> ShowDriverHealth();

}  // namespace bootvane

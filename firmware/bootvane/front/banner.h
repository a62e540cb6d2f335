// The front page's banner: what the SMBIOS tables say about the machine.
#pragma once

#include "lib/base/result.h"
#include "uefi/hii.h"

namespace bootvane {

// Sets the banner's strings in a list that holds the module's. Without the tables they stay as they are.
Result<void> FrontPageSystemStrings(EFI_HII_HANDLE strings);

}  // namespace bootvane

// The capsules that an operating system has left in memory across a reset.
#pragma once

#include "lib/base/result.h"
#include "uefi/hob.h"

namespace bootvane {

// Publishes those that ask for it as configuration tables, and has the others processed. After a capsule for firmware
// management it resets the machine. EFI_INVALID_PARAMETER unless the mode is BOOT_ON_FLASH_UPDATE.
Result<void> ApplyCapsulesFromHobs(EFI_BOOT_MODE mode);

}  // namespace bootvane

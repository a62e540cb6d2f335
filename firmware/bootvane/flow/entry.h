// The boot from beginning to end.
#pragma once

#include "uefi/architectural.h"

namespace bootvane {

// Puts the firmware's variables in order, starts the driver options, runs the board's policy, and boots.
[[noreturn]] void EFIAPI BdsArchEntry(EFI_BDS_ARCH_PROTOCOL* self);

}  // namespace bootvane

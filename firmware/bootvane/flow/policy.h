// What this board decides about its boot.
#pragma once

#include "bootvane/options/boot.h"
#include "uefi/boot_platform.h"
#include "uefi/hob.h"

namespace bootvane {

void SignalEndOfDxe();

// What a board's policy may make use of.
struct PolicyMeans {
  std::span<LOAD_OPTION_RECORD> driver_options;
  Result<void> (*apply_capsules)(EFI_BOOT_MODE mode);
  void (*test_memory)(MemoryTestLevel level);
};

// All that happens between the driver options and the first boot option.
void BoardBootPolicy(const PolicyMeans& means);

// This board has nothing to add at these points.
inline void BoardBootSucceeded(const LOAD_OPTION_RECORD& /*option*/, TextView /*status_text*/) {}
inline void BoardBootFailed(const LOAD_OPTION_RECORD& /*option*/, TextView /*status_text*/,
                            const BootOutcome& /*outcome*/) {}
inline void BoardCapsulesDone() {}

// BootLoadOption, and then whichever of the first two hooks fits. Gives the outcome's status.
EFI_STATUS BootAndTellBoard(LOAD_OPTION_RECORD& option);

}  // namespace bootvane

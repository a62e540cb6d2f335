// The platform's memory test, with its progress on the graphics screen.
#pragma once

#include "uefi/boot_platform.h"

namespace bootvane {

// ESC skips the test. A memory error stops the machine.
void RunMemoryTest(MemoryTestLevel level);

}  // namespace bootvane

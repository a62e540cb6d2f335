// The firmware sets pages aside for each type of memory, so that its memory map stays the same from boot to boot,
// which resuming from disk depends on. How many is learnt from the boots before.
#pragma once

namespace bootvane {

// Stores the numbers for the next boot, if this one has shown that they should change.
void UpdateMemoryTypeInformation();

}  // namespace bootvane

// The firmware's memory map.
#pragma once

#include "lib/base/vector.h"
#include "uefi/memory.h"

Result<Vector<EFI_MEMORY_DESCRIPTOR>> ReadMemoryMap();

// Whether every one of `size` bytes from `start` on lies in some range of the map.
bool MemoryMapCovers(std::span<const EFI_MEMORY_DESCRIPTOR> map, EFI_PHYSICAL_ADDRESS start, UINT64 size);

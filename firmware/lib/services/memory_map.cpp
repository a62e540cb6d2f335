#include "lib/services/memory_map.h"

#include <algorithm>

#include "lib/base/bytes.h"
#include "lib/base/tables.h"

Result<Vector<EFI_MEMORY_DESCRIPTOR>> ReadMemoryMap() {
  // The buffer itself may add to the map.
  constexpr UINTN kRoomToGrow = 1024;
  UINTN size = 0;
  UINTN key = 0;
  UINTN stride = 0;
  UINT32 version = 0;
  const EFI_STATUS asked = gBS->GetMemoryMap(&size, nullptr, &key, &stride, &version);
  if (asked != EFI_BUFFER_TOO_SMALL) TRY(asked);
  size += kRoomToGrow;
  Bytes map = TRY(Bytes::WithSize(size));
  TRY(gBS->GetMemoryMap(&size, reinterpret_cast<EFI_MEMORY_DESCRIPTOR*>(map.data()), &key, &stride, &version));
  if (version != EFI_MEMORY_DESCRIPTOR_VERSION || stride < sizeof(EFI_MEMORY_DESCRIPTOR)) return Error(EFI_UNSUPPORTED);

  Vector<EFI_MEMORY_DESCRIPTOR> descriptors;
  for (UINTN at = 0; at < size; at += stride) TRY(descriptors.Append(TRY(ReadAt<EFI_MEMORY_DESCRIPTOR>(map, at))));
  return descriptors;
}

bool MemoryMapCovers(std::span<const EFI_MEMORY_DESCRIPTOR> map, EFI_PHYSICAL_ADDRESS start, UINT64 size) {
  const auto holds_start = [&start](const EFI_MEMORY_DESCRIPTOR& range) {
    return start >= range.PhysicalStart && start - range.PhysicalStart < EFI_PAGES_TO_SIZE(range.NumberOfPages);
  };
  while (size != 0) {
    const auto range = std::ranges::find_if(map, holds_start);
    if (range == map.end()) return false;
    const UINT64 covered = std::min(size, EFI_PAGES_TO_SIZE(range->NumberOfPages) - (start - range->PhysicalStart));
    start += covered;
    size -= covered;
  }
  return true;
}

#include "lib/net/seed.h"

#include "lib/base/tables.h"

UINT32 NetSeedFromClock() {
  // Without a clock, the monotonic count alone makes the difference.
  EFI_TIME time{};
  if (EFI_ERROR(gRT->GetTime(&time, nullptr))) time = {};
  UINT64 count = 0;
  gBS->GetNextMonotonicCount(&count);

  const UINT32 clock = ~UINT32{time.Hour} << 24 | UINT32{time.Day} << 16 | UINT32{time.Minute} << 8 | time.Second;
  return (clock ^ time.Nanosecond ^ UINT32{time.Year} << 7) + static_cast<UINT32>(count);
}

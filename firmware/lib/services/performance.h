// Named measurements of boot time, kept by a service that the firmware may or may not have.
#pragma once

#include <optional>

#include "lib/base/result.h"
#include "lib/base/string.h"

inline constexpr UINT8 PcdPerformanceSwitches = 0x01;

constexpr bool PerfLibMeasurementEnabled() { return (PcdPerformanceSwitches & 0x01) != 0; }

// A time stamp of 0 means now. Without the service, beginning gives EFI_OUT_OF_RESOURCES and finishing EFI_NOT_FOUND.
Result<void> PerfLibBeginMeasurementEx(const void* handle, const CHAR8* token, const CHAR8* module, UINT64 time_stamp,
                                       UINT32 identifier);
Result<void> PerfLibFinishMeasurementEx(const void* handle, const CHAR8* token, const CHAR8* module, UINT64 time_stamp,
                                        UINT32 identifier);

inline Result<void> PerfLibBeginMeasurement(const void* handle, const CHAR8* token, const CHAR8* module,
                                            UINT64 time_stamp) {
  return PerfLibBeginMeasurementEx(handle, token, module, time_stamp, 0);
}

inline Result<void> PerfLibFinishMeasurement(const void* handle, const CHAR8* token, const CHAR8* module,
                                             UINT64 time_stamp) {
  return PerfLibFinishMeasurementEx(handle, token, module, time_stamp, 0);
}

// The texts are the service's own.
struct Measurement {
  const void* handle;
  AsciiView token;
  AsciiView module;
  UINT64 start;
  UINT64 end;
};

struct IdentifiedMeasurement : Measurement {
  UINT32 identifier;  // 0 where the service keeps none
};

// The log's entries have the keys 0, 1, 2 and so on; there is none behind the last.
std::optional<IdentifiedMeasurement> PerfLibReadMeasurementEx(UINTN key);
inline std::optional<Measurement> PerfLibReadMeasurement(UINTN key) { return PerfLibReadMeasurementEx(key); }

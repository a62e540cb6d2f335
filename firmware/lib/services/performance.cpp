#include "lib/services/performance.h"

#include "lib/base/bounded_text.h"
#include "lib/services/protocol.h"
#include "uefi/performance.h"

namespace {

constinit PERFORMANCE_MEASUREMENT_EX_PROTOCOL* gExtendedMeasurement = nullptr;
constinit PERFORMANCE_MEASUREMENT_PROTOCOL* gPlainMeasurement = nullptr;

// Looks again on every call until one of the two is there.
bool PerfLibFindProtocol() {
  if (gExtendedMeasurement == nullptr && gPlainMeasurement == nullptr)
    gExtendedMeasurement = FindProtocol<PERFORMANCE_MEASUREMENT_EX_PROTOCOL>();
  if (gExtendedMeasurement == nullptr && gPlainMeasurement == nullptr)
    gPlainMeasurement = FindProtocol<PERFORMANCE_MEASUREMENT_PROTOCOL>();
  return gExtendedMeasurement != nullptr || gPlainMeasurement != nullptr;
}

Measurement MeasurementOf(const PERF_GAUGE_ENTRY& entry) {
  return {reinterpret_cast<const void*>(entry.Handle), TextIn(entry.Token), TextIn(entry.Module), entry.StartTimeStamp,
          entry.EndTimeStamp};
}

}  // namespace

Result<void> PerfLibBeginMeasurementEx(const void* handle, const CHAR8* token, const CHAR8* module, UINT64 time_stamp,
                                       UINT32 identifier) {
  if (!PerfLibFindProtocol()) return Error(EFI_OUT_OF_RESOURCES);
  if (gExtendedMeasurement != nullptr)
    return gExtendedMeasurement->Start(handle, token, module, time_stamp, identifier);
  return gPlainMeasurement->Start(handle, token, module, time_stamp);
}

Result<void> PerfLibFinishMeasurementEx(const void* handle, const CHAR8* token, const CHAR8* module, UINT64 time_stamp,
                                        UINT32 identifier) {
  if (!PerfLibFindProtocol()) return Error(EFI_NOT_FOUND);
  if (gExtendedMeasurement != nullptr) return gExtendedMeasurement->End(handle, token, module, time_stamp, identifier);
  return gPlainMeasurement->End(handle, token, module, time_stamp);
}

std::optional<IdentifiedMeasurement> PerfLibReadMeasurementEx(UINTN key) {
  if (!PerfLibFindProtocol()) return std::nullopt;
  PERF_GAUGE_ENTRY_EX* identified = nullptr;
  PERF_GAUGE_ENTRY* entry = nullptr;
  const EFI_STATUS status = gExtendedMeasurement != nullptr ? gExtendedMeasurement->Get(key, &identified)
                                                            : gPlainMeasurement->Get(key, &entry);
  ASSERT(status != EFI_INVALID_PARAMETER);
  if (EFI_ERROR(status)) return std::nullopt;
  if (identified != nullptr) return IdentifiedMeasurement{MeasurementOf(identified->Entry), identified->Identifier};
  ASSERT(entry != nullptr);
  return IdentifiedMeasurement{MeasurementOf(*entry), 0};
}

#include "bootvane/flow/performance.h"

#include "bootvane/reports.h"
#include "lib/base/debug.h"
#include "lib/base/text.h"
#include "lib/services/debug_file_name.h"
#include "lib/services/performance.h"
#include "lib/services/processor.h"
#include "lib/services/protocol.h"
#include "uefi/driver_model.h"
#include "uefi/loaded_image.h"
#include "uefi/performance.h"
#include "uefi/variable_lock.h"

namespace bootvane {
namespace {

constexpr const CHAR8* kBootManager = "BDS";
constexpr const CHAR16* kAddressVariable = u"PerfDataMemAddr";
constexpr const EFI_GUID& kAddressVendor = PERFORMANCE_MEASUREMENT_PROTOCOL_GUID;

// Never read back from the variable, which may be stale or altered.
constinit PerformancePages* gPages = nullptr;

void ReservePerfDataPages() {
  Result<Pages> pages = Pages::Allocate(EfiReservedMemoryType, PerformancePages::kSize, UINT32_MAX);
  gPages = pages ? reinterpret_cast<PerformancePages*>(pages->Address()) : nullptr;
  // An earlier boot's address would send the operating system to memory that is not reserved.
  if (!pages) return DeleteOrReport(kAddressVariable, kAddressVendor);
  const EFI_PHYSICAL_ADDRESS address = pages->Release();
  if (!SetVariableReportingErrors(kAddressVariable, kAddressVendor, kStoredRuntimeVariable, BytesOf(address))) {
    DebugMessage(DBGLVL_ERROR, "[Bds] PerfDataMemAddr (%08x) cannot be saved to NV storage.\n", address);
  }
  if (auto* lock = FindProtocol<VARIABLE_LOCK_PROTOCOL>()) {
    ASSERT_EFI_ERROR(lock->RequestToLock(lock, kAddressVariable, &kAddressVendor));
  }
}

// Of an image, or of the image behind a driver binding.
Result<AsciiView> ImageNameOfHandle(EFI_HANDLE handle) {
  if (!HasProtocol(handle, EFI_LOADED_IMAGE_PROTOCOL_GUID)) {
    handle = TRY(HandleProtocol<EFI_DRIVER_BINDING_PROTOCOL>(handle))->ImageHandle;
  }
  const auto* image = TRY(HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(handle));
  return PdbBaseName(TRY(PeCoffDebugFileName(BytesAt(image->ImageBase, image->ImageSize))));
}

UINT64 TicksBetween(const CounterProperties& counter, UINT64 start, UINT64 end) {
  constexpr UINT64 kCounterStart = 1;
  if (start == kCounterStart) start = counter.start_value;
  if (end == kCounterStart) end = counter.start_value;
  return counter.end_value < counter.start_value ? start - end : end - start;
}

PERF_BOOT_RECORD MakeRecord(const Measurement& measurement, UINT32 milliseconds, const Vector<EFI_HANDLE>& handles) {
  const EFI_HANDLE* handle = handles.FindIf([&](EFI_HANDLE known) { return known == measurement.handle; });
  const AsciiView name = handle != nullptr ? ImageNameOfHandle(*handle).ValueOr(" ") : measurement.token;
  PERF_BOOT_RECORD record = {{}, milliseconds};
  AsciiStrFormat(record.name, "%a", name);
  return record;
}

}  // namespace

void StartMeasuringBoot() {
  if (!PerfLibMeasurementEnabled()) return;
  Ignore(PerfLibFinishMeasurement(nullptr, "DXE", nullptr, 0));
  Ignore(PerfLibBeginMeasurement(nullptr, kBootManager, nullptr, 0));
  ReservePerfDataPages();
}

void WriteBootPerformanceData() {
  if (!PerfLibMeasurementEnabled()) return;
  Ignore(PerfLibFinishMeasurement(nullptr, kBootManager, nullptr, 0));
  const CounterProperties counter = ArchTimerCounterProperties();
  const UINT64 elapsed = TicksBetween(counter, counter.start_value, ArchTimerReadCounter());
  const UINT64 ticks_per_millisecond = counter.frequency / 1000;
  const Result<Vector<EFI_HANDLE>> handles = EveryHandle();
  if (gPages == nullptr || !handles || ticks_per_millisecond == 0) return;

  UINT32 count = 0;
  for (UINTN key = 0; count < std::size(gPages->records); ++key) {
    const std::optional<Measurement> measurement = PerfLibReadMeasurement(key);
    if (!measurement) break;
    if (measurement->end == 0) continue;
    const UINT64 milliseconds = TicksBetween(counter, measurement->start, measurement->end) / ticks_per_millisecond;
    if (milliseconds != 0)
      gPages->records[count++] = MakeRecord(*measurement, static_cast<UINT32>(milliseconds), *handles);
  }
  gPages->header = {{}, ticks_per_millisecond, elapsed, count, PerformancePages::kSignature};
}

AsciiView PdbBaseName(AsciiView file) {
  const AsciiView name = Mid(file, file.rfind('\\') + 1);
  return Left(name, name.rfind('.'));
}

Measured::Measured(const CHAR8* token) : token_(token) {
  if (PerfLibMeasurementEnabled()) Ignore(PerfLibBeginMeasurement(nullptr, token_, kBootManager, 0));
}

Measured::~Measured() {
  if (PerfLibMeasurementEnabled()) Ignore(PerfLibFinishMeasurement(nullptr, token_, kBootManager, 0));
}

}  // namespace bootvane

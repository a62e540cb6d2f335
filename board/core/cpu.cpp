/*
 * Installs a CPU architectural protocol whose one working function reads the board's clock; the
 * others answer EFI_UNSUPPORTED.
 */
#include "board/core/cpu.h"

#include "board/core/decline.h"
#include "lib/base/tables.h"

namespace board {
namespace {

// Now() counts nanoseconds, and each is a million femtoseconds: 3 ticks last 3'000'000 fs.
constexpr UINT64 kFemtosecondsPerTick = 1'000'000;

EFI_STATUS EFIAPI GetTimerValue(EFI_CPU_ARCH_PROTOCOL* /*self*/, UINT32 index, UINT64* value, UINT64* period) {
  // With NumberOfTimers at 1, index 0 is the only one. `period` may be null.
  if (index != 0 || value == nullptr) return EFI_INVALID_PARAMETER;
  *value = static_cast<UINT64>(Now().count());
  if (period != nullptr) *period = kFemtosecondsPerTick;
  return EFI_SUCCESS;
}

}  // namespace

void Cpu::PowerOn() {
  protocol_ = {.GetTimerValue = GetTimerValue, .NumberOfTimers = 1, .DmaBufferAlignment = 1};
  Decline(protocol_.FlushDataCache, protocol_.EnableInterrupt, protocol_.DisableInterrupt, protocol_.GetInterruptState,
          protocol_.Init, protocol_.RegisterInterruptHandler, protocol_.SetMemoryAttributes);
  EFI_HANDLE handle = nullptr;
  gBS->InstallProtocolInterface(&handle, &EFI_CPU_ARCH_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, &protocol_);
}

}  // namespace board

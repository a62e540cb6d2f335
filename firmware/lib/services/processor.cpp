#include "lib/services/processor.h"

#include <iterator>

#include "lib/arch/processor.h"
#include "lib/base/debug.h"
#include "lib/services/image.h"

namespace {

// What the platform promises; the frequency in use is the one that the register holds.
constexpr UINT32 PcdKestraArchTimerFreqInHz = 50'000'000;
static_assert(PcdKestraArchTimerFreqInHz == 0 || PcdKestraArchTimerFreqInHz >= 1'000'000);

// In the order of TimerRegister.
constexpr UINT64 (*kTimerReaders[])() = {
    TimerReadFrequencyRegister,           TimerReadPhysicalCountRegister,        TimerReadKernelControlRegister,
    TimerReadPhysicalTimerValueRegister,  TimerReadPhysicalTimerControlRegister, TimerReadVirtualTimerValueRegister,
    TimerReadVirtualTimerControlRegister, TimerReadVirtualCountRegister,         TimerReadPhysicalCompareRegister,
    TimerReadVirtualCompareRegister,      TimerReadVirtualOffsetRegister,
};
static_assert(std::size(kTimerReaders) == static_cast<size_t>(TimerRegister::kHypervisorControl));

}  // namespace

Result<void> ProcessorLibConstructor() {
  DataCacheCleanRangeToPoc(reinterpret_cast<const void*>(UpdateLiveTranslationEntry), kUpdateLiveTranslationEntrySize);
  return {};
}

void CacheLineRangeApply(UINTN start, size_t length, void (*operation)(UINTN line), size_t line_length) {
  if (length != 0) {
    const UINTN first = start & ~(line_length - 1);
    const size_t count = (start - first + (length - 1)) / line_length + 1;
    for (size_t i = 0; i < count; ++i) operation(first + i * line_length);
  }
  DataSyncBarrierFull();
}

const void* DataCacheCleanRangeToPoc(const void* address, size_t length) {
  CacheLineRangeApply(reinterpret_cast<UINTN>(address), length, DataCacheCleanLineToPoc, DataCacheLineLength());
  return address;
}

size_t DataCacheLineLength() {
  const UINT64 log2_words = ReadCacheTypeRegister() >> 16 & 0xF;
  return sizeof(UINT32) << log2_words;
}

std::optional<UINT64> GenericTimerRegisterRead(TimerRegister number) {
  const auto index = static_cast<UINT32>(number);
  if (!ArchTimerImplemented()) {
    DebugMessage(DBGLVL_ERROR,
                 "Attempt to read KESTRA Generic Timer registers. "
                 "But KESTRA Generic Timer extension is not implemented \n ");
    ASSERT(ArchTimerImplemented());
  } else if (number > TimerRegister::kHypervisorCompare) {
    DebugMessage(DBGLVL_ERROR, "Unknown KESTRA Generic Timer register %x. \n ", index);
  } else if (number >= TimerRegister::kHypervisorControl) {
    DebugMessage(DBGLVL_ERROR, "The register is related to Hypervisor Mode. Can't perform requested operation\n ");
  } else {
    return kTimerReaders[index]();
  }
  return std::nullopt;
}

UINTN KestraGenericTimerGetTimerFreq() { return GenericTimerRegisterRead(TimerRegister::kFrequency).value_or(0); }

UINT64 GenericTimerSystemCount() { return GenericTimerRegisterRead(TimerRegister::kPhysicalCount).value_or(0); }

Result<void> ArchTimerConstructor() {
  if (!ArchTimerImplemented()) {
    DebugMessage(DBGLVL_ERROR,
                 "KESTRA Architectural Timer is not available in the CPU, hence this library cannot be used.\n");
  }
  ASSERT(ArchTimerImplemented());
  // Firmware that leaves the frequency register unset makes every delay meaningless.
  if (KestraGenericTimerGetTimerFreq() == 0) return RefuseStart("frequency set in its timer");
  return {};
}

UINT64 ArchTimerReadCounter() { return GenericTimerSystemCount(); }

CounterProperties ArchTimerCounterProperties() {
  return {.frequency = KestraGenericTimerGetTimerFreq(), .start_value = 0, .end_value = UINT64_MAX};
}

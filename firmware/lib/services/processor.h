// Cache maintenance over ranges, and the processor's counter.
#pragma once

#include <optional>

#include "lib/base/result.h"

// Writes UpdateLiveTranslationEntry out to memory, from where it runs while translation is off.
Result<void> ProcessorLibConstructor();

// Calls `operation` for each line that the range touches, then one barrier. The line length is a power of two.
void CacheLineRangeApply(UINTN start, size_t length, void (*operation)(UINTN line), size_t line_length);
const void* DataCacheCleanRangeToPoc(const void* address, size_t length);
// The smallest line of the data caches, in bytes.
size_t DataCacheLineLength();

enum class TimerRegister : UINT32 {
  kFrequency,
  kPhysicalCount,
  kKernelControl,
  kPhysicalTimerValue,
  kPhysicalTimerControl,
  kVirtualTimerValue,
  kVirtualTimerControl,
  kVirtualCount,
  kPhysicalCompare,
  kVirtualCompare,
  kVirtualOffset,
  kHypervisorControl,
  kHypervisorTimerValue,
  kHypervisorTimerControl,
  kHypervisorCompare,
};

// Nothing, and a debug message, for a hypervisor's register or an unknown one.
std::optional<UINT64> GenericTimerRegisterRead(TimerRegister number);
UINTN KestraGenericTimerGetTimerFreq();
UINT64 GenericTimerSystemCount();

// Asserts that the timer exists and runs.
Result<void> ArchTimerConstructor();

struct CounterProperties {
  UINT64 frequency;  // in Hz
  UINT64 start_value;
  UINT64 end_value;
};

UINT64 ArchTimerReadCounter();
CounterProperties ArchTimerCounterProperties();

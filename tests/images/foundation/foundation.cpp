// Runs the routines that differ by processor, which no unit test reaches, and prints what they gave.
#include "lib/arch/processor.h"
#include "lib/base/debug.h"
#include "lib/base/memory.h"
#include "lib/services/console.h"
#include "lib/services/image.h"
#include "lib/services/processor.h"

namespace {

constexpr size_t kSize = 1200;
// Around each length at which a routine changes its method.
constexpr size_t kLengths[] = {1, 2, 3, 4, 7, 8, 9, 15, 16, 17, 31, 32, 33, 47, 64, 100, 511, 512, 531};
constexpr size_t kOffsets[] = {0, 1, 2, 4, 7, 8, 16, 19, 600};

alignas(16) UINT8 buffer[kSize];
alignas(16) UINT8 other[kSize];

UINT8 Pattern(size_t index) { return index % 251; }

void Refill(UINT8* bytes) {
  for (size_t i = 0; i < kSize; ++i) bytes[i] = Pattern(i);
}

size_t CountWrongBytes(auto expected) {
  size_t wrong = 0;
  for (size_t i = 0; i < kSize; ++i) wrong += buffer[i] != expected(i);
  return wrong;
}

size_t CountMemoryFaults(size_t to, size_t length) {
  size_t faults = 0;
  for (const size_t from : kOffsets) {
    Refill(buffer);
    MemCopy(buffer + to, buffer + from, length);
    faults += CountWrongBytes([=](size_t i) { return Pattern(i - to < length ? i - to + from : i); });
  }
  Refill(buffer);
  MemFill(buffer + to, length, 0xFE);
  faults += CountWrongBytes([=](size_t i) { return i - to < length ? 0xFE : Pattern(i); });

  Refill(buffer);
  Refill(other);
  other[to + length - 1] = 0xFF;
  faults += __builtin_memcmp(buffer + to, other + to, length - 1) != 0;
  faults += __builtin_memcmp(buffer + to, other + to, length) >= 0;
  return faults;
}

void CheckMemory() {
  size_t faults = 0;
  for (const size_t length : kLengths) {
    for (const size_t to : kOffsets) faults += CountMemoryFaults(to, length);
  }
  ConsolePrint(u"memory faults=%d\n", faults);
}

void CheckCaches() {
  UINT64 entry = 1;
  for (const auto operation : {DataCacheCleanLineToPoc, DataCacheCleanLineToPou, InstructionCacheInvalidateLineToPou,
                               DataCacheCleanInvalidateLine}) {
    CacheLineRangeApply(reinterpret_cast<UINTN>(&entry), sizeof(entry), operation, DataCacheLineLength());
  }
  InstructionSyncBarrier();
  UpdateLiveTranslationEntry(&entry, entry + 1);
  ConsolePrint(u"line=%d\nentry=%ld\nroutine=%d\n", DataCacheLineLength(), entry, kUpdateLiveTranslationEntrySize);
}

// The virtual offset is left out: it cannot be read at the level at which firmware usually runs.
void CheckTimer() {
  for (UINT32 number = 0; number < static_cast<UINT32>(TimerRegister::kVirtualOffset); ++number) {
    ConsolePrint(u"register %d=%lu\n", number, *GenericTimerRegisterRead(static_cast<TimerRegister>(number)));
  }
  const UINT64 start = ArchTimerReadCounter();
  gBS->Stall(10'000);
  ConsolePrint(u"ticks=%lu\nfrequency=%lu\n", ArchTimerReadCounter() - start, ArchTimerCounterProperties().frequency);
}

Result<void> Run() {
  CheckMemory();
  CheckCaches();
  CheckTimer();
  ConsolePrint(u"id=%lu\nfeatures 0=%lu\nfeatures 1=%lu\n", ReadMainIdRegister(), ReadProcessorFeature0(),
               ReadProcessorFeature1());
  DebugMessage(DBGLVL_WARN, "through the UART\n");
  return {};
}

constexpr Library kLibraries[] = {{ProcessorLibConstructor}, {ArchTimerConstructor}};

}  // namespace

constinit const ImageDefinition gImage = {.libraries = kLibraries, .is_application = true, .entry = Run};

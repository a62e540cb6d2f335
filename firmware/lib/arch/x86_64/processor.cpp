#include "lib/arch/processor.h"

#include <cpuid.h>

namespace {

struct CpuId {
  explicit CpuId(UINT32 leaf) { __get_cpuid_count(leaf, 0, &eax, &ebx, &ecx, &edx); }

  // All zero for a leaf that the processor lacks.
  UINT32 eax = 0;
  UINT32 ebx = 0;
  UINT32 ecx = 0;
  UINT32 edx = 0;
};

constexpr UINT32 kBasicLeaf = 0x01;
constexpr UINT32 kExtendedFeatureLeaf = 0x07;
constexpr UINT32 kCrystalClockLeaf = 0x15;
constexpr UINT32 kBaseFrequencyLeaf = 0x16;

// Every x86_64 processor has 64-byte lines: 2^4 words, in the fields DminLine and IminLine.
constexpr UINT64 kCacheType = (4 << 16) | 4;

constexpr UINT64 kMegahertz = 1'000'000;
// A process has no second clock to measure the counter against, so this stands in where the processor won't tell.
constexpr UINT64 kNominalFrequency = 3'000 * kMegahertz;

void FlushLine(UINTN address) { asm volatile("clflush (%0)" : : "r"(address) : "memory"); }

}  // namespace

void DataCacheCleanLineToPoc(UINTN address) { FlushLine(address); }
void DataCacheCleanInvalidateLine(UINTN address) { FlushLine(address); }
// The instruction cache is coherent with the data cache.
void DataCacheCleanLineToPou(UINTN) {}
void InstructionCacheInvalidateLineToPou(UINTN) {}
void DataSyncBarrierFull() { asm volatile("mfence" : : : "memory"); }
void InstructionSyncBarrier() { asm volatile("lfence" : : : "memory"); }

UINT64 ReadProcessorFeature0() {
  const CpuId id(kBasicLeaf);
  return UINT64{id.ecx} << 32 | id.edx;
}

UINT64 ReadProcessorFeature1() {
  const CpuId id(kExtendedFeatureLeaf);
  return UINT64{id.ecx} << 32 | id.ebx;
}

UINT64 ReadMainIdRegister() { return CpuId(kBasicLeaf).eax; }
UINT64 ReadCacheTypeRegister() { return kCacheType; }

UINT64 TimerReadFrequencyRegister() {
  const CpuId crystal(kCrystalClockLeaf);
  if (crystal.eax != 0 && crystal.ebx != 0 && crystal.ecx != 0) return UINT64{crystal.ecx} * crystal.ebx / crystal.eax;
  const auto megahertz = static_cast<UINT16>(CpuId(kBaseFrequencyLeaf).eax);
  return megahertz != 0 ? megahertz * kMegahertz : kNominalFrequency;
}

UINT64 TimerReadPhysicalCountRegister() { return __builtin_ia32_rdtsc(); }
UINT64 TimerReadVirtualCountRegister() { return __builtin_ia32_rdtsc(); }

// The time-stamp counter has no comparators and no offset: they read as timers that are switched off.
UINT64 TimerReadKernelControlRegister() { return 0; }
UINT64 TimerReadPhysicalTimerValueRegister() { return 0; }
UINT64 TimerReadPhysicalTimerControlRegister() { return 0; }
UINT64 TimerReadVirtualTimerValueRegister() { return 0; }
UINT64 TimerReadVirtualTimerControlRegister() { return 0; }
UINT64 TimerReadPhysicalCompareRegister() { return 0; }
UINT64 TimerReadVirtualCompareRegister() { return 0; }
UINT64 TimerReadVirtualOffsetRegister() { return 0; }

void TrapToDebugger() { asm volatile("int3" : : : "memory"); }

// A process cannot switch translation off; an aligned store between fences is what remains.
asm(R"(
  .pushsection .text.UpdateLiveTranslationEntry, "ax", @progbits
  .globl  UpdateLiveTranslationEntry, kUpdateLiveTranslationEntrySize
  .hidden UpdateLiveTranslationEntry, kUpdateLiveTranslationEntrySize
  .type   UpdateLiveTranslationEntry, @function
UpdateLiveTranslationEntry:
  mfence
  movq %rsi, (%rdi)
  mfence
  ret
  .balign 4
kUpdateLiveTranslationEntrySize:
  .long . - UpdateLiveTranslationEntry
  .popsection
)");

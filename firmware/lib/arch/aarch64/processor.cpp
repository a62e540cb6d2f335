#include "lib/arch/processor.h"

// The register is part of the instruction, so only a macro can name it.
#define READ_SYSTEM_REGISTER(name)               \
  ({                                             \
    UINT64 value;                                \
    asm volatile("mrs %0, " name : "=r"(value)); \
    value;                                       \
  })

void DataCacheCleanLineToPoc(UINTN address) { asm volatile("dc cvac, %0" : : "r"(address) : "memory"); }
void DataCacheCleanLineToPou(UINTN address) { asm volatile("dc cvau, %0" : : "r"(address) : "memory"); }
void InstructionCacheInvalidateLineToPou(UINTN address) { asm volatile("ic ivau, %0" : : "r"(address) : "memory"); }
void DataCacheCleanInvalidateLine(UINTN address) { asm volatile("dc civac, %0" : : "r"(address) : "memory"); }
void DataSyncBarrierFull() { asm volatile("dsb sy" : : : "memory"); }
void InstructionSyncBarrier() { asm volatile("isb" : : : "memory"); }

UINT64 ReadProcessorFeature0() { return READ_SYSTEM_REGISTER("id_aa64pfr0_el1"); }
UINT64 ReadProcessorFeature1() { return READ_SYSTEM_REGISTER("id_aa64pfr1_el1"); }
UINT64 ReadMainIdRegister() { return READ_SYSTEM_REGISTER("midr_el1"); }
UINT64 ReadCacheTypeRegister() { return READ_SYSTEM_REGISTER("ctr_el0"); }

UINT64 TimerReadFrequencyRegister() { return READ_SYSTEM_REGISTER("cntfrq_el0"); }
UINT64 TimerReadPhysicalCountRegister() { return READ_SYSTEM_REGISTER("cntpct_el0"); }
UINT64 TimerReadKernelControlRegister() { return READ_SYSTEM_REGISTER("cntkctl_el1"); }
UINT64 TimerReadPhysicalTimerValueRegister() { return READ_SYSTEM_REGISTER("cntp_tval_el0"); }
UINT64 TimerReadPhysicalTimerControlRegister() { return READ_SYSTEM_REGISTER("cntp_ctl_el0"); }
UINT64 TimerReadVirtualTimerValueRegister() { return READ_SYSTEM_REGISTER("cntv_tval_el0"); }
UINT64 TimerReadVirtualTimerControlRegister() { return READ_SYSTEM_REGISTER("cntv_ctl_el0"); }
UINT64 TimerReadVirtualCountRegister() { return READ_SYSTEM_REGISTER("cntvct_el0"); }
UINT64 TimerReadPhysicalCompareRegister() { return READ_SYSTEM_REGISTER("cntp_cval_el0"); }
UINT64 TimerReadVirtualCompareRegister() { return READ_SYSTEM_REGISTER("cntv_cval_el0"); }
UINT64 TimerReadVirtualOffsetRegister() { return READ_SYSTEM_REGISTER("cntvoff_el2"); }

void TrapToDebugger() { asm volatile("svc #0xdbdb" : : : "memory"); }

// Written without a stack, which could not be used while translation is off.
asm(R"(
  .macro store_untranslated sctlr, all_entries
    mrs   x8, \sctlr
    bic   x9, x8, #1
    msr   \sctlr, x9
    isb
    str   x1, [x0]
    dmb   sy
    dc    ivac, x0
    tlbi  \all_entries
    dsb   sy
    msr   \sctlr, x8
    isb
  .endm

  .pushsection .text.UpdateLiveTranslationEntry, "ax", %progbits
  .balign 64
  .globl  UpdateLiveTranslationEntry, kUpdateLiveTranslationEntrySize
  .hidden UpdateLiveTranslationEntry, kUpdateLiveTranslationEntrySize
  .type   UpdateLiveTranslationEntry, %function
UpdateLiveTranslationEntry:
  mrs   x2, daif
  msr   daifset, #0xf
  isb
  dc    civac, x0
  dsb   ish
  mrs   x3, CurrentEL
  cmp   x3, #(2 << 2)
  b.hi  3f
  b.eq  2f
0:
  cbz   x3, 0b
  store_untranslated sctlr_el1, vmalle1
  b     4f
2:
  store_untranslated sctlr_el2, alle2
  b     4f
3:
  store_untranslated sctlr_el3, alle3
4:
  msr   daif, x2
  ret
  .balign 64
kUpdateLiveTranslationEntrySize:
  .long . - UpdateLiveTranslationEntry
  .popsection
)");

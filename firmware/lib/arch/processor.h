// The routines that differ by processor: cache maintenance, barriers, identification and the timer's registers.
// On aarch64 each is one instruction. The x86_64 equivalents are all legal in a user process.
#pragma once

#include "uefi/base.h"

void DataCacheCleanLineToPoc(UINTN address);
void DataCacheCleanLineToPou(UINTN address);
void InstructionCacheInvalidateLineToPou(UINTN address);
void DataCacheCleanInvalidateLine(UINTN address);
void DataSyncBarrierFull();
void InstructionSyncBarrier();

UINT64 ReadProcessorFeature0();
UINT64 ReadProcessorFeature1();
UINT64 ReadMainIdRegister();
// In the layout of CTR_EL0 on every processor.
UINT64 ReadCacheTypeRegister();

constexpr bool ArchTimerImplemented() { return true; }

UINT64 TimerReadFrequencyRegister();
UINT64 TimerReadPhysicalCountRegister();
UINT64 TimerReadKernelControlRegister();
UINT64 TimerReadPhysicalTimerValueRegister();
UINT64 TimerReadPhysicalTimerControlRegister();
UINT64 TimerReadVirtualTimerValueRegister();
UINT64 TimerReadVirtualTimerControlRegister();
UINT64 TimerReadVirtualCountRegister();
UINT64 TimerReadPhysicalCompareRegister();
UINT64 TimerReadVirtualCompareRegister();
// On aarch64 this register exists from EL2 upwards only.
UINT64 TimerReadVirtualOffsetRegister();

// A breakpoint for an attached debugger; returns when that lets the program go on.
void TrapToDebugger();

extern "C" {

// Stores a translation-table entry while address translation is briefly off. The routine and the entry must be mapped
// at their physical addresses.
[[gnu::visibility("hidden")]] void UpdateLiveTranslationEntry(UINT64* entry, UINT64 value);

// The bytes of code of that routine, stored directly behind it.
[[gnu::visibility("hidden")]] extern const UINT32 kUpdateLiveTranslationEntrySize;
}

// The debug UART. Its registers are a read-only page, so loads are plain loads and each store faults and is emulated.
#pragma once

#include <ucontext.h>

#include <cstdint>

#include "uefi/memory.h"

namespace board {

inline constexpr uintptr_t kUartBase = 0x7FF80000;

// For tests: the memory map calls the UART's page RAM, as a PC's map may, while the page answers as the UART would.
// A store into it is then misuse. Before the machine starts.
void PretendUartIsRam(bool pretend);
EFI_MEMORY_TYPE UartPageType();

void StartUart();
// Passes on what there is of an unfinished line.
void FlushUart();
void StopUart();

// If `address` is a register, does what the faulting store would have done and steps over it. A transmitted line goes
// to the debug log; an assertion report also ends the process.
bool EmulateUartStore(uintptr_t address, mcontext_t& processor);

}  // namespace board

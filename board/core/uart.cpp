/*
 * Emulates the debug UART on a page that images can read but not write. EmulateUartStore decodes a
 * faulting store, moves the instruction pointer past it and acts on the register it was meant for.
 * Characters gather in gLine until Transmit sees a line's end and sends them to the debug log.
 * SetRegister opens the page for writing just for one copy, and StartUart must have mapped it
 * before.
 */
#include "board/core/uart.h"

#include <sys/mman.h>

#include <cstring>
#include <iterator>
#include <string>
#include <utility>

#include "board/core/machine.h"
#include "board/core/pages.h"
#include "board/core/report.h"
#include "board/core/store_decoder.h"

namespace board {
namespace {

constexpr size_t kDataRegister = 0x000;
constexpr size_t kFlagsRegister = 0x018;
constexpr size_t kFirstSettingRegister = 0x024;  // The baud-rate divisors, line control and control.
constexpr size_t kSettingRegistersEnd = 0x034;
constexpr size_t kIdentificationRegisters = 0xFE0;

constexpr uint32_t kBothFifosEmpty = 0x90;
constexpr uint32_t kRevision3 = 0x34;
// All eight identification registers, with revision 3.
constexpr uint8_t kIdentification[] = {0x11, 0x10, kRevision3, 0x00, 0x0D, 0xF0, 0x05, 0xB1};

constexpr std::string_view kAssertionMark = "ASSERT [";
// An image cuts a longer report to this length, and the line's end is then lost.
constexpr size_t kLongestReport = 255;

std::string gLine;
bool gPretendRam = false;

void SetRegister(size_t offset, uint64_t value, size_t size = sizeof(uint32_t)) {
  auto* registers = reinterpret_cast<uint8_t*>(kUartBase);
  mprotect(registers, EFI_PAGE_SIZE, PROT_READ | PROT_WRITE);
  std::memcpy(registers + offset, &value, size);
  mprotect(registers, EFI_PAGE_SIZE, PROT_READ);
}

void Transmit(char character) {
  gLine += character;
  const size_t report = gLine.find(kAssertionMark);
  const bool asserted = report != std::string::npos;
  // The length from the mark onward grows by one with each character, so it meets 255 exactly, and
  // a newline is supplied there. If the 255th character is itself a newline, none is added.
  if (asserted && gLine.size() - report == kLongestReport && character != '\n') gLine += '\n';
  if (gLine.back() != '\n') return;
  FlushUart();
  if (asserted) EndProcess(kExitCrash);
}

}  // namespace

void PretendUartIsRam(bool pretend) { gPretendRam = pretend; }

EFI_MEMORY_TYPE UartPageType() { return gPretendRam ? EfiBootServicesCode : EfiMemoryMappedIO; }

void StartUart() {
  MapFixed(kUartBase, EFI_PAGE_SIZE, PROT_READ);
  // Nothing later changes this register, so a poll finds both FIFOs empty at any time.
  SetRegister(kFlagsRegister, kBothFifosEmpty);
  // An image uses the UART only once these answer as its own.
  for (size_t i = 0; i < std::size(kIdentification); ++i) {
    SetRegister(kIdentificationRegisters + i * sizeof(uint32_t), kIdentification[i]);
  }
}

void FlushUart() {
  if (!gLine.empty()) WriteDebugLog(std::exchange(gLine, {}));
}

void StopUart() {
  FlushUart();
  munmap(reinterpret_cast<void*>(kUartBase), EFI_PAGE_SIZE);
}

bool EmulateUartStore(uintptr_t address, mcontext_t& processor) {
  const size_t offset = address - kUartBase;
  // An address below the base wraps round to a huge offset, so this one comparison rejects both
  // sides.
  if (offset >= EFI_PAGE_SIZE) return false;
  const std::optional<Store> store = DecodeStore(reinterpret_cast<const uint8_t*>(processor.gregs[REG_RIP]), processor);
  if (!store) return false;

  // Without this the same store would fault again on return. Stores to registers not handled below
  // are stepped over too, and have no effect.
  processor.gregs[REG_RIP] += static_cast<greg_t>(store->instruction_length);
  if (gPretendRam) {
    ReportMisuse("a store into memory that the memory map calls boot-services code, where the UART would be");
  } else if (offset == kDataRegister) {
    Transmit(static_cast<char>(store->value));
  } else if (offset >= kFirstSettingRegister && offset + store->size <= kSettingRegistersEnd) {
    // The whole store must fit: eight bytes at 0x030 would end at 0x038, past 0x034, and are
    // dropped.
    SetRegister(offset, store->value, store->size);
  }
  return true;
}

}  // namespace board

// Base address registers: where each one lies, and how large it is.

#include "shell/commands/debug/messages.h"
#include "shell/commands/debug/pci/explain.h"
#include "uefi/pci.h"

namespace shell::debug1::pci {
namespace {

struct Bar {
  bool IsIo() const { return (value & PCI_BAR_IO) != 0; }
  bool IsWide() const { return (value & PCI_BAR_KIND_MASK) == PCI_BAR_MEMORY_64; }
  UINT64 AddressBits() const { return ~UINT64{IsIo() ? PCI_BAR_IO_FLAGS : PCI_BAR_MEMORY_FLAGS}; }
  UINT64 Base() const { return value & AddressBits(); }

  UINT32 offset;
  size_t slots;
  UINT64 value;
};

// The address bits that don't take a one tell the size. Decoding is off meanwhile, so that the device never answers at
// the wrong address.
UINT64 MeasureBar(const PciFunction& function, const Bar& bar, UINT16 command) {
  const UINT16 quiet = command & ~(PCI_COMMAND_IO_SPACE | PCI_COMMAND_MEMORY_SPACE);
  const UINT32 captured[] = {static_cast<UINT32>(bar.value), static_cast<UINT32>(bar.value >> 32)};
  UINT32 probe[] = {UINT32_MAX, UINT32_MAX};
  Ignore(function.Write(PCI_COMMAND_OFFSET, &quiet));
  Ignore(function.Write(bar.offset, probe, bar.slots));
  Ignore(function.Read(bar.offset, probe, bar.slots));
  Ignore(function.Write(bar.offset, captured, bar.slots));
  Ignore(function.Write(PCI_COMMAND_OFFSET, &command));
  const UINT64 size = -(std::bit_cast<UINT64>(probe) & bar.AddressBits());
  return bar.IsIo() ? size & UINT16_MAX : size;
}

void PrintPlace(const Registers& config, const Bar& bar) {
  if (bar.IsIo()) {
    config.Print(msg::kPciBarIoBase, bar.Base());
    ShellLibPrint(u"I/O                               ");
    return;
  }
  if (bar.IsWide()) {
    config.Print(msg::kPciBarMemory64, bar.Base());
  } else if ((bar.value & PCI_BAR_KIND_MASK) == PCI_BAR_MEMORY_32) {
    config.Print(msg::kPciBarMemory32, bar.Base());
  } else {
    config.Print(msg::kPciBarMemoryOther, bar.Base());
  }
  config.Print((bar.value & PCI_BAR_PREFETCHABLE) != 0 ? msg::kPciBarPrefetchable : msg::kPciBarNotPrefetchable);
}

void PciExplainBarEntry(const PciFunction& function, const Registers& config, const Bar& bar) {
  PrintPlace(config, bar);
  // Its upper half would be the register behind the BARs, such as a bridge's bus numbers.
  if (bar.IsWide() && bar.slots == 1) return;
  const UINT64 size = MeasureBar(function, bar, static_cast<UINT16>(config[Word(PCI_COMMAND_OFFSET)]));
  const EFI_STRING_ID memory = bar.IsWide() ? msg::kPciBarExtent64 : msg::kPciBarExtent32;
  config.Print(bar.IsIo() ? msg::kPciBarExtentIo : memory, size, bar.Base() + size - 1);
}

}  // namespace

void PciExplainBars(const PciFunction& function, const Registers& config, size_t count) {
  bool has_any = false;
  for (UINT32 index = 0; index < count;) {
    const UINT32 offset = PCI_BASE_ADDRESSREG_OFFSET + index * sizeof(UINT32);
    Bar bar = {offset, 1, config[Dword(offset)]};
    if (bar.IsWide() && index + 1 < count) bar = {offset, 2, config[Qword(offset)]};
    index += bar.slots;
    if (bar.value == 0) continue;
    if (!std::exchange(has_any, true)) {
      config.Print(msg::kPciBarColumns);
      config.Print(msg::kPciBarRule);
    }
    PciExplainBarEntry(function, config, bar);
  }
  if (has_any) ShellLibPrint(u"\r\n");
  config.Print(has_any ? msg::kPciBarRule : msg::kPciNoBars);
}

}  // namespace shell::debug1::pci

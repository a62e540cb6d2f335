// The configuration header of a device, a PCI bridge or a CardBus bridge, field by field.

#include "shell/commands/debug/messages.h"
#include "shell/commands/debug/pci/classes.h"
#include "shell/commands/debug/pci/explain.h"
#include "uefi/pci.h"

namespace shell::debug1::pci {
namespace {

// Prints a captured configuration header: first the registers common to the layouts, then those of
// a device, a PCI bridge or a CardBus bridge, as the header type says. Tables of registers and
// fields drive most of the output, and small functions handle what needs arithmetic, such as
// address windows. The values come from the captured bytes, except that sizing the BARs needs the
// live function. When the status register announces a capability list, it is searched for the
// Express capability, and the listing carries on there.
constexpr Bits kCommand = Word(PCI_COMMAND_OFFSET);
constexpr Bits kStatus = Word(PCI_PRIMARY_STATUS_OFFSET);
constexpr Bits kHeaderType = Byte(PCI_HEADER_TYPE_OFFSET);
constexpr Bits kBist = Byte(PCI_BIST_OFFSET);
// Takes up the two bytes at 0x3E that a device header uses for minimum grant and maximum latency,
// so it is read for the two bridge layouts only.
constexpr Bits kBridgeControl = Word(PCI_BRIDGE_CONTROL_REGISTER_OFFSET);
// The bus numbers and the secondary latency are at the same offsets in a PCI bridge and a CardBus
// bridge, and both printers use them.
constexpr Bits kPrimaryBus = Byte(0x18);
constexpr Bits kSecondaryBus = Byte(0x19);
constexpr Bits kSubordinateBus = Byte(0x1A);
constexpr Bits kSecondaryLatency = Byte(0x1B);
constexpr Bits kInterruptLine = Byte(PCI_INT_LINE_OFFSET);
constexpr Bits kInterruptPin = Byte(0x3D);

// Whose status or control register it is. The tables select their rows by these as others do by the type of port.
enum PCI_HEADER_KIND : Ports { kPrimary = 1, kBridge = 2, kCardBus = 4 };

constexpr const CHAR8* kFunctionCounts[] = {"Single function", "Multi-function"};
constexpr const CHAR8* kLayouts[] = {"PCI device", "P2P bridge", "CardBus bridge", "Reserved"};
constexpr const CHAR8* kSelectTimings[] = {"Fast", "Medium", "Slow", "Reserved"};
constexpr const CHAR8* kDiscardTimes[] = {"2^15", "2^10"};

constexpr Field kCommandFields[] = {
    {msg::kPciIoSpaceAccessEnabled, Bit(0)},      {msg::kPciMemorySpaceAccessEnabled, Bit(1)},
    {msg::kPciBehaveAsBusMaster, Bit(2)},         {msg::kPciMonitorSpecialCycleEnabled, Bit(3)},
    {msg::kPciMemWriteInvalidateEnabled, Bit(4)}, {msg::kPciPaletteSnoopingIsEnabled, Bit(5)},
    {msg::kPciAssertPerrWhenParityError, Bit(6)}, {msg::kPciDoAddressDataStepping, Bit(7)},
    {msg::kPciSerrDriverEnabled, Bit(8)},         {msg::kPciFastBackToBackTransact, Bit(9)},
};

// One table serves the primary and the secondary status. Bits 5 and 14 have two rows each with
// scopes that don't overlap, so a given kind gets one of the two wordings.
constexpr Field kStatusFields[] = {
    {msg::kPciNewCapabilitiesLinkedList, Bit(4)},
    {msg::kPciCapable66Mhz, Bit(5), {}, kPrimary | kBridge},
    {msg::kPciNo66Mhz, Bit(5), {}, kCardBus},
    {msg::kPciFastBackToBackCapable, Bit(7)},
    {msg::kPciMasterDataParityError, Bit(8)},
    {msg::kPciSelectTiming, Range(10, 9), kSelectTimings},
    {msg::kPciSignaledTargetAbort, Bit(11)},
    {msg::kPciReceivedTargetAbort, Bit(12)},
    {msg::kPciReceivedMasterAbort, Bit(13)},
    {msg::kPciSignaledSystemError, Bit(14), {}, kPrimary},
    {msg::kPciReceivedSystemError, Bit(14), {}, kBridge | kCardBus},
    {msg::kPciDetectedParityError, Bit(15)},
};

// Bits 6, 7 and 10 mean different things in the two kinds of bridge and appear once for each. Bits
// 8 and 9 are discard timers in a PCI bridge. In a CardBus bridge they belong to the memory
// windows and are shown there.
constexpr Field kBridgeControlFields[] = {
    {msg::kPciParityErrorResponse, Bit(0)},
    {msg::kPciSerrEnable, Bit(1)},
    {msg::kPciIsaEnable, Bit(2)},
    {msg::kPciVgaEnable, Bit(3)},
    {msg::kPciMasterAbortMode, Bit(5)},
    {msg::kPciSecondaryBusReset, Bit(6), {}, kBridge},
    {msg::kPciFastBackToBackEnable, Bit(7), {}, kBridge},
    {msg::kPciPrimaryDiscardTimer, Bit(8), kDiscardTimes, kBridge},
    {msg::kPciSecondaryDiscardTimer, Bit(9), kDiscardTimes, kBridge},
    {msg::kPciDiscardTimerStatus, Bit(10), {}, kBridge},
    {msg::kPciDiscardTimerSerr, Bit(11), {}, kBridge},
    {msg::kPciCardBusReset, Bit(6), {}, kCardBus},
    {msg::kPciIreqIntEnable, Bit(7), {}, kCardBus},
    {msg::kPciWritePostingEnable, Bit(10), {}, kCardBus},
};

constexpr Register kIdentity[] = {
    {msg::kPciVendorId, Word(PCI_VENDOR_ID_OFFSET)},
    {msg::kPciDeviceId, Word(PCI_DEVICE_ID_OFFSET)},
};

// The header type must stay last, because its fields are printed straight after this table.
constexpr Register kTimingAndType[] = {
    {msg::kPciCacheLineSize, Byte(PCI_CACHELINE_SIZE_OFFSET)},
    {msg::kPciLatencyTimer, Byte(0x0D)},
    {msg::kPciHeaderType, kHeaderType},
};

// The two parts form one line, so just the second ends it. 0x81 gives "Multi-function, P2P
// bridge".
constexpr Field kHeaderTypeFields[] = {{u"%a, ", Bit(7), kFunctionCounts}, {u"%a\r\n", Range(6, 0), kLayouts}};

constexpr Register kDeviceRegisters[] = {
    {msg::kPciCardBusCis, Dword(0x28)},       {msg::kPciSubVendorId, Word(0x2C)},
    {msg::kPciSubsystemId, Word(0x2E)},       {msg::kPciCapabilitiesPointer, Byte(PCI_CAPABILITY_POINTER_OFFSET)},
    {msg::kPciInterruptLine, kInterruptLine}, {msg::kPciInterruptPin, kInterruptPin},
    {msg::kPciMinimumGrant, Byte(0x3E)},      {msg::kPciMaximumLatency, Byte(0x3F)},
};

// These lie past the usual 64 bytes of a header, but within the 256 that were captured.
constexpr Register kCardBusRegisters[] = {
    {msg::kPciCardBusSubVendorId, Word(0x40)},
    {msg::kPciSubsystemId, Word(0x42)},
    {msg::kPciCardBusLegacyBase, Dword(0x44)},
};

void PciExplainCommandReg(const Registers& config) {
  config.Show({msg::kPciCommand, kCommand});
  config.Explain(kCommand, kCommandFields);
}

// `status` says which register to read, and `kind` selects both the title and the rows. A bridge
// calls this twice, once for its primary side and once for its secondary.
void PciExplainStatusReg(const Registers& config, Bits status, PCI_HEADER_KIND kind) {
  config.Show({kind == kPrimary ? msg::kPciStatus : msg::kPciSecondaryStatus, status});
  config.Explain(status, kStatusFields, kind);
}

void PciExplainBridgeControlReg(const Registers& config, PCI_HEADER_KIND kind) {
  config.Show({msg::kPciBridgeControl, kBridgeControl});
  config.Explain(kBridgeControl, kBridgeControlFields, kind);
}

// Covers the first 16 bytes, which have the same meaning in the three layouts, and so can run
// before the layout is looked at.
void ExplainCommonFields(const Registers& config) {
  ShellLibPrint(u"\r\n");
  config.Show(kIdentity);
  PciExplainCommandReg(config);
  PciExplainStatusReg(config, kStatus, kPrimary);
  ShellLibPrint(u"\r\n");
  config.Show({msg::kPciRevisionId, Byte(0x08)});
  config.Print(msg::kPciBist, kBist.offset);
  // Bit 7 says whether there is a self-test, and the low four bits are its completion code. A
  // value of 0x82 picks the capable message with code 2.
  config.Print(config[kBist.Only(7, 7)] != 0 ? msg::kPciBistCapable : msg::kPciBistIncapable, config[kBist.Only(3, 0)]);
  config.Show(kTimingAndType);
  config.Explain(kHeaderType, kHeaderTypeFields);
  config.Print(msg::kPciClass);
  PciPrintClassText(config.Data(), true);
  ShellLibPrint(u"\r\n");
}

// Bit 0 of the register is the enable bit. It selects the message, and the value is shown whole,
// with that bit still in it.
void ExplainRom(const Registers& config, Bits rom, EFI_STRING_ID enabled, EFI_STRING_ID disabled) {
  config.Show({config[rom.Only(0, 0)] != 0 ? enabled : disabled, rom});
}

// Prints a heading with the three offsets, a rule, and the three numbers below. The callers supply
// the messages, since the wording differs between the two kinds of bridge.
void ExplainBusNumbers(const Registers& config, EFI_STRING_ID title, EFI_STRING_ID values) {
  config.Print(title, kPrimaryBus.offset, kSecondaryBus.offset, kSubordinateBus.offset);
  config.Print(msg::kPciBusRule);
  config.Print(values, config[kPrimaryBus], config[kSecondaryBus], config[kSubordinateBus]);
}

// A window begins and ends on a boundary: `grain` has the bits below that.
void ExplainWindow(const Registers& config, EFI_STRING_ID message, UINT16 offset, UINT64 base, UINT64 limit,
                   UINT64 grain) {
  // The registers keep just the upper part of an address. Clearing the low bits of the base and
  // setting those of the limit gives the first and last address: with a grain of 0xFFF, 0x2100 and
  // 0x3100 become 0x2000 and 0x3FFF. A closed window, whose limit is below its base, is printed as
  // it stands.
  config.Print(message, offset, base & ~grain, limit | grain);
}

void PciExplainType0Fields(const PciFunction& function, const Registers& config) {
  config.Print(msg::kPciDeviceBars, PCI_BASE_ADDRESSREG_OFFSET);
  // Sizing takes the live function as well as the captured bytes. A device has up to six BARs, a
  // PCI bridge two.
  PciExplainBars(function, config, PCI_MAX_BAR);
  ExplainRom(config, Dword(0x30), msg::kPciDeviceRom, msg::kPciDeviceRomDisabled);
  config.Show(kDeviceRegisters);
}

void ExplainBridgeWindows(const Registers& config) {
  constexpr UINT16 kIo = 0x1C, kIoUpper = 0x30, kMemory = 0x20, kPrefetchable = 0x24, kPrefetchableUpper = 0x28;
  // Bridge I/O windows come in steps of 4 KB, memory windows in steps of 1 MB.
  constexpr UINT64 kIoGrain = 0xFFF, kMemoryGrain = 0xF'FFFF;
  config.Print(msg::kPciBridgeWindowColumns);
  config.Print(msg::kPciWindowRule);
  // The byte holds address bits 15:12 in its upper half, so it moves up by 8, and the upper word
  // supplies bits 31:16. The lower half of the byte is no address, and the grain removes it.
  ExplainWindow(config, msg::kPciBridgeIoWindow, kIo, config[Word(kIoUpper)] << 16 | config[Byte(kIo)] << 8,
                config[Word(kIoUpper + 2)] << 16 | config[Byte(kIo + 1)] << 8, kIoGrain);
  // The words hold address bits 31:20. A base of 0xFE00 and a limit of 0xFE10 give 0xFE000000 to
  // 0xFE1FFFFF.
  ExplainWindow(config, msg::kPciBridgeMemoryWindow, kMemory, config[Word(kMemory)] << 16,
                config[Word(kMemory + 2)] << 16, kMemoryGrain);
  // As for memory, with a further dword for each end that supplies the upper 32 bits of a 64-bit
  // address.
  ExplainWindow(config, msg::kPciBridgePrefetchableWindow, kPrefetchable,
                config[Dword(kPrefetchableUpper)] << 32 | config[Word(kPrefetchable)] << 16,
                config[Dword(kPrefetchableUpper + 4)] << 32 | config[Word(kPrefetchable + 2)] << 16, kMemoryGrain);
}

// Follows the order of the header, apart from the bus numbers, the secondary status and the
// windows, which come after the ROM register although their offsets are lower.
void PciExplainType1Fields(const PciFunction& function, const Registers& config) {
  config.Print(msg::kPciBridgeBars, PCI_BASE_ADDRESSREG_OFFSET);
  PciExplainBars(function, config, PCI_BRIDGE_MAX_BAR);
  ExplainRom(config, Dword(0x38), msg::kPciBridgeRom, msg::kPciBridgeRomDisabled);
  ExplainBusNumbers(config, msg::kPciBridgeBusColumns, msg::kPciBridgeBuses);
  config.Show({msg::kPciSecondaryLatency, kSecondaryLatency});
  PciExplainStatusReg(config, Word(0x1E), kBridge);
  ExplainBridgeWindows(config);
  config.Show({msg::kPciBridgeCapabilitiesPointer, Byte(PCI_CAPABILITY_POINTER_OFFSET)});
  PciExplainBridgeControlReg(config, kBridge);
  config.Show({msg::kPciBridgeInterruptLine, kInterruptLine});
  config.Show({msg::kPciInterruptPin, kInterruptPin});
}

// Each is a base and then a limit.
void ExplainCardBusWindows(const Registers& config) {
  // The offsets of the bases. The matching limit is four bytes further on.
  constexpr UINT16 kMemoryWindows[] = {0x1C, 0x24}, kIoWindows[] = {0x2C, 0x34};
  constexpr UINT64 kMemoryGrain = 0xFFF, kIoGrain = 3;
  config.Print(msg::kPciCardBusWindowColumns);
  config.Print(msg::kPciWindowRule);
  // Bit 8 of the bridge control register belongs to the first memory window and bit 9 to the
  // second, so the bit moves on with the loop.
  UINT8 prefetch_bit = 8;
  for (const UINT16 offset : kMemoryWindows) {
    const bool is_prefetchable = config[kBridgeControl.Only(prefetch_bit, prefetch_bit)] != 0;
    config.Print(msg::kPciCardBusMemoryWindow, offset, is_prefetchable ? "    Prefetchable" : "Non-Prefetchable",
                 config[Dword(offset)] & ~kMemoryGrain, config[Dword(offset + 4)] | kMemoryGrain);
    ++prefetch_bit;
  }
  for (const UINT16 offset : kIoWindows) {
    const bool is_wide = config[Byte(offset).Only(0, 0)] != 0;
    // Bit 0 of the base tells whether the window has 32-bit addresses, and then both ends are read
    // as dwords. With 0x4001 and 0x40FC the window is 0x4000 to 0x40FF, as the grain of 3 also
    // removes that bit.
    const auto address = is_wide ? Dword : Word;
    config.Print(msg::kPciCardBusIoWindow, offset, is_wide ? "          32 bit" : "          16 bit",
                 config[address(offset)] & ~kIoGrain, config[address(offset + 4)] | kIoGrain);
  }
}

// Needs no live function, because the register at 0x10 is shown as a plain value and no BAR is
// sized.
void PciExplainType2Fields(const Registers& config) {
  config.Show({msg::kPciCardBusSocket, Dword(PCI_BASE_ADDRESSREG_OFFSET)});
  PciExplainStatusReg(config, Word(0x16), kCardBus);
  ExplainBusNumbers(config, msg::kPciCardBusBusColumns, msg::kPciCardBusBuses);
  config.Show({msg::kPciCardBusLatency, kSecondaryLatency});
  ExplainCardBusWindows(config);
  config.Show({msg::kPciCardBusInterruptLine, kInterruptLine});
  config.Show({msg::kPciInterruptPin, kInterruptPin});
  PciExplainBridgeControlReg(config, kCardBus);
  config.Show(kCardBusRegisters);
}

// Follows the list through the captured bytes and hands over at the first Express capability.
// Other capabilities are passed over without output, and a list without an Express one is a
// success.
Result<void> PciWalkCapabilityList(const Inspection& inspection, const Registers& config, UINT64 pointer) {
  // A longer list has looped.
  constexpr size_t kMostCapabilities = (PCI_MAX_CONFIG_OFFSET - PCI_HEADER_SIZE) / sizeof(UINT32);
  // Capabilities are dword-aligned between 0x40 and 0xFF, so there is room for (256 - 64) / 4 = 48
  // at most.
  for (size_t seen = 0; seen < kMostCapabilities; ++seen, pointer = config[Byte(pointer + 1)]) {
    // The usual end of the list is here, as a next pointer of 0 is below 0x40. The test also stops
    // at a pointer into the header or off a dword boundary. An aligned pointer is at most 0xFC, so
    // the ID and next bytes are inside the capture.
    if (pointer < PCI_HEADER_SIZE || pointer % sizeof(UINT32) != 0) break;
    if (config[Byte(pointer)] == PCI_CAPABILITY_ID_PCIEXP)
      return PcieExplainCapability(inspection, static_cast<UINT8>(pointer));
  }
  return {};
}

}  // namespace

Result<void> PciExplainHeader(const Inspection& inspection, ByteSpan bytes) {
  const Registers config(inspection.call, bytes);
  ExplainCommonFields(config);
  TRY(CheckBreak());
  // Holds for a device and a PCI bridge. A CardBus bridge keeps the pointer elsewhere and replaces
  // it below.
  Bits first_capability = Byte(PCI_CAPABILITY_POINTER_OFFSET);
  // The mask drops the multi-function bit, so 0x80 is still a device. With an unknown layout the
  // common fields are all that is shown, as neither the rest of the header nor the place of the
  // pointer is known.
  switch (config[kHeaderType] & HEADER_LAYOUT_CODE) {
    case HEADER_TYPE_DEVICE: PciExplainType0Fields(inspection.function, config); break;
    case HEADER_TYPE_PCI_TO_PCI_BRIDGE: PciExplainType1Fields(inspection.function, config); break;
    case HEADER_TYPE_CARDBUS_BRIDGE:
      PciExplainType2Fields(config);
      first_capability = Byte(PCI_CARDBUS_CAPABILITY_POINTER_OFFSET);
      break;
    default: return {};
  }
  // The pointer has a meaning only if this bit is set. The primary status is the one to ask, for a
  // bridge as well.
  if ((config[kStatus] & PCI_STATUS_CAPABILITY) == 0) return {};
  return PciWalkCapabilityList(inspection, config, config[first_capability]);
}

}  // namespace shell::debug1::pci

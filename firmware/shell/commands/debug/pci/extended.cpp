// The extended configuration space of an Express function, and the capabilities in it.

#include <algorithm>

#include "shell/commands/debug/messages.h"
#include "shell/commands/debug/pci/explain.h"
#include "shell/core/state/hex_dump.h"
#include "uefi/pci.h"

namespace shell::debug1::pci {
namespace {

// Reads the extended configuration space of a function into memory and either dumps it whole or
// walks its linked list of capabilities. For a capability with a known ID, a printer shows the
// registers and returns a length, and that many bytes are then dumped from the header on. Printers
// check that their registers lie in the space and fail with EFI_BAD_BUFFER_SIZE if not, the same
// status the walk uses for a broken list. That status ends the walk and brings up one message
// about damage at the end.
constexpr UINT32 kStart = PCI_MAX_CONFIG_OFFSET;
// The space runs from 0x100 to 0xFFF, which is 0xF00 bytes or 960 dwords.
constexpr size_t kWords = (PCI_EXP_MAX_CONFIG_OFFSET - kStart) / sizeof(UINT32);

// A header of 0x14820001 is ID 0x0001, version 2, with the next capability at 0x148.
constexpr Bits kId = Word(0);
constexpr Bits kVersion = Dword(0).Only(19, 16);
constexpr Bits kNext = Dword(0).Only(31, 20);

constexpr UINTN kSpaceIndent = 2;
constexpr UINTN kCapabilityIndent = 4;
constexpr UINTN kTableIndent = 8;

// The registers from a capability's header to the end of the space.
struct Capability : Registers {
  // Fails, having printed nothing, if one of the fields lies outside.
  Result<void> Fields(EFI_STRING_ID message, std::same_as<Bits> auto... fields) const {
    // The bound is the end of the space, not of the capability, so this doesn't notice a field
    // that runs into the next capability.
    if (!(Has(fields) && ...)) return Error(EFI_BAD_BUFFER_SIZE);
    Print(message, (*this)[fields]...);
    return {};
  }
  // The same for an entry of an array, whose message begins with its number.
  Result<void> Entry(EFI_STRING_ID message, size_t index, std::same_as<Bits> auto... fields) const {
    if (!(Has(fields) && ...)) return Error(EFI_BAD_BUFFER_SIZE);
    Print(message, index + 1, (*this)[fields]...);
    return {};
  }
  // As much of it as there is.
  Result<void> Dump(UINTN indent, size_t start, size_t length) const {
    // `start` must not lie past the end of the data. The printers that dump a table at 0x0C first
    // check a dword at 0x08, which proves that 0x0C bytes exist.
    const ByteSpan rest = Data().subspan(start);
    // The addresses in the dump are those of configuration space, so the capability's own offset
    // is added.
    return ShellCommandHexDump(indent, offset + start, rest.first(std::min(length, rest.size())));
  }

  // Counted from the start of configuration space, so the first capability has 0x100.
  size_t offset;
  // The maximum link width, needed for a table with an entry per lane.
  size_t lanes;
};

// Each printer gives the number of bytes to dump.

Result<size_t> PcieExtShowAer(const Capability& aer) {
  // The source of the last correctable error is the lower word.
  TRY(aer.Fields(msg::kPciExtAer, Dword(0x04), Dword(0x08), Dword(0x0C), Dword(0x10), Dword(0x14), Dword(0x18),
                 Dword(0x1C), Dword(0x20), Dword(0x24), Dword(0x28), Dword(0x2C), Dword(0x30), Word(0x36), Word(0x34),
                 Dword(0x38), Dword(0x3C), Dword(0x40), Dword(0x44)));
  return 0x48;
}

Result<size_t> PcieExtShowVirtualChannel(const Capability& channels) {
  constexpr Bits kExtendedCount = Dword(0x04).Only(2, 0);
  constexpr size_t kEntrySize = 12;
  TRY(channels.Fields(msg::kPciExtVirtualChannels, kExtendedCount, Dword(0x04).Only(31, 3), Dword(0x08).Only(23, 0),
                      Byte(0x0B), Word(0x0C), Word(0x0E)));
  // The count leaves out the first channel, which is always there.
  size_t entry = 0x10;
  // With an extended count of 1 the loop shows two channels, at 0x10 and 0x1C, and leaves `entry`
  // at 0x28, the end of the capability.
  for (size_t i = 0; i <= channels[kExtendedCount]; ++i, entry += kEntrySize) {
    TRY(channels.Entry(msg::kPciExtVirtualChannel, i, Dword(entry).Only(23, 0), Byte(entry + 3), Dword(entry + 4),
                       Word(entry + 0x0A)));
  }
  return entry;
}

Result<size_t> PcieExtShowSerialNumber(const Capability& serial) {
  TRY(serial.Fields(msg::kPciExtSerialNumber, Qword(0x04)));
  return 0x0C;
}

Result<size_t> PcieExtShowPowerBudget(const Capability& budget) {
  TRY(budget.Fields(msg::kPciExtPowerBudget, Byte(0x04), Dword(0x08), Byte(0x0C).Only(0, 0)));
  return 0x10;
}

Result<size_t> PcieExtShowLinkDeclaration(const Capability& links) {
  constexpr Bits kCount = Byte(0x05);
  constexpr size_t kEntrySize = 16;
  TRY(links.Fields(msg::kPciExtLinkDeclaration, Dword(0x04)));
  size_t entry = 0x10;
  // Unlike the channel count, this one is exact: 0 shows no entry and gives 0x10, and 2 gives
  // 0x30.
  for (size_t i = 0; i < links[kCount]; ++i, entry += kEntrySize)
    TRY(links.Entry(msg::kPciExtLinkEntry, i, Dword(entry)));
  return entry;
}

Result<size_t> PcieExtShowRootLinkControl(const Capability& link) {
  TRY(link.Fields(msg::kPciExtRootLinkControl, Dword(0x04), Word(0x08), Word(0x0A)));
  return 0x0C;
}

Result<size_t> PcieExtShowEventCollector(const Capability& collector) {
  TRY(collector.Fields(msg::kPciExtEventCollector, Dword(0x04)));
  return 0x08;
}

Result<size_t> PcieExtShowRcrb(const Capability& block) {
  TRY(block.Fields(msg::kPciExtRcrb, Word(0x04), Word(0x06), Dword(0x08), Dword(0x0C)));
  return 0x14;
}

Result<size_t> PcieExtShowVendorSpecific(const Capability& vendor) {
  constexpr Bits kLength = Dword(0x04).Only(31, 20);
  TRY(vendor.Fields(msg::kPciExtVendorSpecific, Dword(0x04)));
  // The capability states its own length in the top 12 bits. It comes from the device, and Dump
  // cuts it to what is left of the space.
  return vendor[kLength];
}

Result<size_t> PcieExtShowAcs(const Capability& acs) {
  constexpr Bits kHasEgressControl = Word(0x04).Only(5, 5);
  constexpr Bits kVectorBits = Byte(0x05);
  constexpr size_t kMostVectorBits = 256;
  TRY(acs.Fields(msg::kPciExtAcs, Word(0x04), Word(0x06)));
  size_t bits = 0;
  // Without egress control there is no vector. With it, a size of 0 stands for 256 bits, as eight
  // bits can't hold that number.
  if (acs[kHasEgressControl] != 0) bits = acs[kVectorBits] != 0 ? acs[kVectorBits] : kMostVectorBits;
  // The comparison rounds up to whole bytes: 10 bits show the bytes at 0x08 and 0x09.
  for (size_t i = 0; 8 * i < bits; ++i) TRY(acs.Entry(msg::kPciExtEgressByte, i, Byte(0x08 + i)));
  return 0x0B + bits / 8;
}

Result<size_t> PcieExtShowAri(const Capability& ari) {
  TRY(ari.Fields(msg::kPciExtAri, Word(0x04), Word(0x06)));
  return 0x08;
}

Result<size_t> PcieExtShowMulticast(const Capability& multicast) {
  TRY(multicast.Fields(msg::kPciExtMulticast, Word(0x04), Word(0x06), Qword(0x08), Qword(0x10), Qword(0x18),
                       Qword(0x20), Qword(0x28)));
  return 0x30;
}

Result<size_t> PcieExtShowResizableBar(const Capability& bars) {
  // The count is kept in the first entry, in the word that follows its dword at 0x04.
  constexpr Bits kCount = Word(0x08).Only(7, 5);
  constexpr size_t kEntrySize = 8;
  for (size_t i = 0; i < bars[kCount]; ++i) {
    TRY(bars.Entry(msg::kPciExtResizableBar, i, Dword(0x04 + kEntrySize * i), Word(0x08 + kEntrySize * i)));
  }
  return kEntrySize * bars[kCount];
}

Result<size_t> PcieExtShowDpa(const Capability& dpa) {
  constexpr Bits kLastSubstate = Dword(0x04).Only(4, 0);
  TRY(dpa.Fields(msg::kPciExtDpa, Dword(0x04), Dword(0x08), Word(0x0C), Word(0x0E)));
  // The field gives the last substate, not their number, so 4 shows the five bytes from 0x10 to
  // 0x14.
  for (size_t i = 0; i <= dpa[kLastSubstate]; ++i) TRY(dpa.Entry(msg::kPciExtDpaSubstate, i, Byte(0x10 + i)));
  return 0x13 + dpa[kLastSubstate];
}

Result<size_t> PcieExtShowTph(const Capability& tph) {
  const size_t table_size = sizeof(UINT16) * tph[Dword(0x04).Only(26, 16)];
  TRY(tph.Fields(msg::kPciExtTph, Dword(0x04), Dword(0x08)));
  TRY(tph.Dump(kTableIndent, 0x0C, table_size));
  return 0x0E + table_size;
}

Result<size_t> PcieExtShowLtr(const Capability& ltr) {
  TRY(ltr.Fields(msg::kPciExtLtr, Word(0x04), Word(0x06)));
  return 0x08;
}

Result<size_t> PcieExtShowSecondaryPcie(const Capability& secondary) {
  // One word per lane: x16 gives 32 bytes, and a width of 0 gives an empty table.
  const size_t table_size = sizeof(UINT16) * secondary.lanes;
  TRY(secondary.Fields(msg::kPciExtSecondary, Dword(0x04), Dword(0x08)));
  TRY(secondary.Dump(kTableIndent, 0x0C, table_size));
  return 0x0C + table_size;
}

// Pairs a capability ID with its printer. IDs 0x02 and 0x08 have the same layout and share one.
constexpr struct {
  UINT16 id;
  Result<size_t> (*show)(const Capability&);
} kPrinters[] = {
    {0x01, PcieExtShowAer},
    {0x02, PcieExtShowVirtualChannel},
    {0x03, PcieExtShowSerialNumber},
    {0x04, PcieExtShowPowerBudget},
    {0x05, PcieExtShowLinkDeclaration},
    {0x06, PcieExtShowRootLinkControl},
    {0x07, PcieExtShowEventCollector},
    {0x08, PcieExtShowVirtualChannel},
    {0x0A, PcieExtShowRcrb},
    {0x0B, PcieExtShowVendorSpecific},
    {0x0D, PcieExtShowAcs},
    {0x0E, PcieExtShowAri},
    {0x12, PcieExtShowMulticast},
    {0x15, PcieExtShowResizableBar},
    {0x16, PcieExtShowDpa},
    {0x17, PcieExtShowTph},
    {0x18, PcieExtShowLtr},
    {0x19, PcieExtShowSecondaryPcie},
};

// An ID without a printer gets a message and is no failure, so the walk goes on to the next
// capability.
Result<void> PcieExtShowCapability(const Capability& capability) {
  for (const auto& printer : kPrinters) {
    // The printer runs first because its result is the length of the dump. If it fails, nothing is
    // dumped.
    if (printer.id == capability[kId]) return capability.Dump(kCapabilityIndent, 0, TRY(printer.show(capability)));
  }
  return ShellLibPrint(u"Unknown PCIe extended capability ID (%04xh).  No interpretation available.\r\n",
                       capability[kId]);
}

// EFI_BAD_BUFFER_SIZE where the list loops, or it or a capability leaves the space.
Result<void> WalkCapabilities(const Invocation& call, ByteSpan space, size_t lanes) {
  // One flag for each dword at which a capability can start.
  bool visited[kWords] = {};
  for (size_t offset = kStart; offset != 0;) {
    TRY(CheckBreak());
    // Has to come before the lookup in `visited`. The next pointer has 12 bits, so an aligned one
    // is at most 0xFFC, which gives index 959, the last flag. It also leaves four bytes, enough
    // for the header that is read unchecked below.
    if (offset < kStart || offset % sizeof(UINT32) != 0) return Error(EFI_BAD_BUFFER_SIZE);
    // Marks the offset and tells whether it was marked before, so a list that loops ends at its
    // first repeat.
    if (std::exchange(visited[(offset - kStart) / sizeof(UINT32)], true)) return Error(EFI_BAD_BUFFER_SIZE);
    const Capability capability = {{call, space.subspan(offset - kStart)}, offset, lanes};
    // A function without extended capabilities has an empty header at 0x100, which is a normal
    // end.
    if (capability[kId] == 0 || capability[kVersion] == 0) break;
    TRY(PcieExtShowCapability(capability));
    offset = capability[kNext];
  }
  return {};
}

}  // namespace

// A failed read is returned here, and nothing is shown from the buffer.
Result<void> PcieExplainExtendedSpace(const Inspection& inspection, size_t lanes) {
  Vector<UINT32> space = TRY(Vector<UINT32>::WithSize(kWords));
  TRY(inspection.function.Read(kStart, space.data(), space.size()));
  if (inspection.extended == ExtendedView::kDump) {
    ShellLibPrint(u"\r\n%HStart dumping PCIex extended configuration space (0x100 - 0xFFF).%N\r\n\r\n");
    return ShellCommandHexDump(kSpaceIndent, kStart, BytesOf(space));
  }
  const Result<void> walked = WalkCapabilities(inspection.call, BytesOf(space), lanes);
  // The message is added for damage alone. The status is returned either way, so a break by the
  // user stays quiet.
  if (walked.Status() == EFI_BAD_BUFFER_SIZE) inspection.call.Print(msg::kPciExtDamaged);
  return walked;
}

}  // namespace shell::debug1::pci

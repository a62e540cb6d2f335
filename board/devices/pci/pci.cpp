/*
 * Carries out the reads and writes that firmware makes through the root bridge and CPU IO
 * protocols. A call arrives in Gate::Transfer, which checks the whole request and then moves it
 * byte by byte through Pci::Load or Pci::Store; these choose between a function's configuration
 * space, the RAM and the map of plain registers. The constructor makes one bridge for each segment
 * found in the dump. PowerOn puts the functions and registers back to their first state and
 * installs the protocols. Memory and ports are shared by all gates, and only configuration
 * accesses depend on the segment.
 */
#include "board/devices/pci/pci.h"

#include "board/core/decline.h"
#include "board/core/machine.h"
#include "board/core/mapped_file.h"
#include "board/core/pages.h"
#include "lib/base/tables.h"
#include "uefi/pci.h"

namespace board {
namespace {

constexpr AddressRange kRam = {kRamBase, kRamSize};
constexpr UINT32 kPciRootBridge = EISA_PNP_ID(0x0A03);
constexpr unsigned kRegisterBits = 12;

// What a width code says: the size of an element, and how far the address and the buffer move for each.
struct Stride {
  // The widths come in three groups of four: plain, FIFO and fill. EfiPciWidthFillUint16 is 9, so
  // the size is 1 << 9 % 4 = 2, the address moves by 2 and the buffer stays. For a FIFO width it
  // is the address that stays.
  explicit Stride(UINT32 width)
      : size(size_t{1} << width % EfiPciWidthFifoUint8),
        address(width >= EfiPciWidthFifoUint8 && width < EfiPciWidthFillUint8 ? 0 : size),
        buffer(width >= EfiPciWidthFillUint8 ? 0 : size) {}

  size_t size;
  size_t address;
  size_t buffer;
};

// From the protocol's form to bus, device and function above a register of twelve bits.
Result<UINT64> FlatConfigurationAddress(UINT64 address) {
  // The register is in the upper half if that is not zero, and otherwise in the lowest byte.
  // Device 3, register 0x10 comes in as 0x30010 and leaves as 0x300010.
  const UINT64 offset = address >> 32 != 0 ? address >> 32 : address & 0xFF;
  const UINT64 location = address >> 8 & 0xFF'FFFF;
  // A larger register would run into the function bits of the result and reach another function.
  if (offset >= PciFunction::kSpaceSize || (location >> 8 & 0xFF) > PCI_MAX_DEVICE ||
      (location & 0xFF) > PCI_MAX_FUNC) {
    return Error(EFI_INVALID_PARAMETER);
  }
  return location << kRegisterBits | offset;
}

// The operator may look at any of the RAM, whoever holds it.
[[clang::no_sanitize("address")]] UINT8 LoadRam(UINT64 address) { return *reinterpret_cast<volatile UINT8*>(address); }
// The address is used as a pointer of this process, so the caller must have found it in kRam.
[[clang::no_sanitize("address")]] void StoreRam(UINT64 address, UINT8 value) {
  *reinterpret_cast<volatile UINT8*>(address) = value;
}

void AppendResource(std::vector<UINT8>& resources, UINT8 type, AddressRange range, UINT64 granularity = 0) {
  // The descriptor's length does not count the type byte and the length field itself. The highest
  // address below is inclusive, so the range must not be empty.
  constexpr size_t kHeaderSize = offsetof(EFI_ACPI_ADDRESS_SPACE_DESCRIPTOR, ResType);
  const EFI_ACPI_ADDRESS_SPACE_DESCRIPTOR descriptor = {.Desc = ACPI_ADDRESS_SPACE_DESCRIPTOR,
                                                        .Len = sizeof(descriptor) - kHeaderSize,
                                                        .ResType = type,
                                                        .AddrSpaceGranularity = granularity,
                                                        .AddrRangeMin = range.base,
                                                        .AddrRangeMax = range.base + range.size - 1,
                                                        .AddrLen = range.size};
  const auto* first = reinterpret_cast<const UINT8*>(&descriptor);
  resources.insert(resources.end(), first, first + sizeof(descriptor));
}

}  // namespace

template <Pci::Space kSpace, typename Width, typename Buffer>
Result<void> Pci::Gate::Transfer(Width width, UINT64 address, UINTN count, Buffer* buffer) {
  // The limit on the count keeps the products below from overflowing. A null buffer is refused
  // even when the count is 0.
  if (buffer == nullptr || UINT32{width} >= EfiPciWidthMaximum || count > kRamSize) return Error(EFI_INVALID_PARAMETER);
  if constexpr (kSpace == Space::kConfiguration) address = TRY(FlatConfigurationAddress(address));
  const Stride stride(width);
  // A configuration address is flat by now, with the register in its low twelve bits, so this
  // tests the register's alignment.
  if (address % stride.size != 0) return Error(EFI_UNSUPPORTED);
  // Has to come before the range check, where count - 1 would wrap around.
  if (count == 0) return {};
  // The range is checked as a whole before the first byte moves, so a refused transfer changes
  // nothing. For a FIFO width the range is a single element.
  if (!Decodes(kSpace, address, (count - 1) * stride.address + stride.size)) return Error(EFI_INVALID_PARAMETER);

  for (size_t byte = 0; byte < count * stride.size; ++byte) {
    // For a fill of UINT16, byte 3 is the second byte of the second element: it goes to address +
    // 3 and comes from buffer byte 1.
    const UINT64 there = address + byte / stride.size * stride.address + byte % stride.size;
    const size_t here = byte / stride.size * stride.buffer + byte % stride.size;
    // A const buffer marks a write, which lets one template serve both directions.
    if constexpr (std::is_const_v<Buffer>) {
      pci_.Store(kSpace, segment_, there, static_cast<const UINT8*>(buffer)[here]);
    } else {
      static_cast<UINT8*>(buffer)[here] = pci_.Load(kSpace, segment_, there);
    }
  }
  return {};
}

template <Pci::Space kSpace, typename Width, typename Access>
void Pci::Gate::Serve(Access& access) {
  access.Read = Member<&Gate::Transfer<kSpace, Width, void>>::Call;
  access.Write = Member<&Gate::Transfer<kSpace, Width, const void>>::Call;
}

Pci::RootBridge::RootBridge(Pci& pci, UINT16 segment, UINT32 index)
    : Gate(pci, segment),
      path_(PathBytes().Then(ACPI_DEVICE_PATH, ACPI_DP, ACPI_HID_DEVICE_PATH{{}, kPciRootBridge, index})) {
  // The other bridges describe only their bus numbers, so the windows and the ports are not
  // announced twice.
  if (index == 0) {
    AppendResource(resources_, ACPI_ADDRESS_SPACE_TYPE_IO, kPorts);
    AppendResource(resources_, ACPI_ADDRESS_SPACE_TYPE_MEM, kLowWindow, 32);
    AppendResource(resources_, ACPI_ADDRESS_SPACE_TYPE_MEM, kHighWindow, 64);
  }
  AppendResource(resources_, ACPI_ADDRESS_SPACE_TYPE_BUS, {0, PCI_MAX_BUS + 1});
  // In ACPI, a checksum of 0 after the end tag counts as correct.
  resources_.insert(resources_.end(), {ACPI_END_TAG_DESCRIPTOR, 0});

  Serve<Space::kMemory, EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_WIDTH>(protocol_.Mem);
  Serve<Space::kIo, EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_WIDTH>(protocol_.Io);
  Serve<Space::kConfiguration, EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_WIDTH>(protocol_.Pci);
  Decline(protocol_.PollMem, protocol_.PollIo, protocol_.CopyMem, protocol_.Map, protocol_.Unmap,
          protocol_.AllocateBuffer, protocol_.FreeBuffer, protocol_.Flush, protocol_.GetAttributes,
          protocol_.SetAttributes);
  protocol_.Configuration = Member<&Gate::Configuration>::Call;
  protocol_.SegmentNumber = segment;
}

// The caller gets a pointer into the bridge's own list, which stays valid because the list does
// not change after construction.
EFI_STATUS Pci::Gate::Configuration(void** resources) {
  *resources = resources_.data();
  return EFI_SUCCESS;
}

void Pci::RootBridge::Install() {
  // The first call makes a new handle for the null one, and the second adds its protocol to that
  // same handle.
  EFI_HANDLE handle = nullptr;
  gBS->InstallProtocolInterface(&handle, &EFI_DEVICE_PATH_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, path_.get());
  gBS->InstallProtocolInterface(&handle, &EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, protocol_.get());
}

Pci::Pci(PciFunctions functions) : at_power_on_(std::move(functions)) {
  std::optional<UINT16> segment;
  for (const auto& [location, function] : at_power_on_) {
    // The map is ordered by segment first, so the functions of a segment are neighbours and a
    // bridge is due when the value changes. Segments 0, 0, 1 give bridges 0 and 1.
    if (std::exchange(segment, location.segment) == location.segment) continue;
    // A bridge's protocol keeps a pointer to the bridge, so it must stay where it was built, and a
    // list does not move its elements.
    bridges_.emplace_back(*this, location.segment, static_cast<UINT32>(bridges_.size()));
  }
  Gate::Serve<Space::kMemory, EFI_CPU_IO_PROTOCOL_WIDTH>(cpu_io_.Mem);
  Gate::Serve<Space::kIo, EFI_CPU_IO_PROTOCOL_WIDTH>(cpu_io_.Io);
}

void Pci::PowerOn() {
  // The copy drops what was written to the functions in the last run, such as BAR addresses.
  functions_ = at_power_on_;
  registers_.clear();
  for (RootBridge& bridge : bridges_) bridge.Install();
  EFI_HANDLE handle = nullptr;
  gBS->InstallProtocolInterface(&handle, &EFI_CPU_IO2_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, cpu_io_.get());
}

bool Pci::Decodes(Space space, UINT64 address, UINT64 length) {
  // An access must end within the function where it starts: two UINT32 at 0xFFC need 8 bytes, and
  // only 4 are left.
  if (space == Space::kConfiguration) return length <= PciFunction::kSpaceSize - address % PciFunction::kSpaceSize;
  if (space == Space::kIo) return kPorts.Holds(address, length);
  // One area must hold the whole range; a range that only begins in one is refused.
  return kRam.Holds(address, length) || kLowWindow.Holds(address, length) || kHighWindow.Holds(address, length);
}

PciFunction* Pci::FunctionAt(UINT16 segment, UINT64 address) {
  // Above the twelve register bits come function, device and bus: 0x300010 gives 0x300, which is
  // function 0 of device 3 on bus 0.
  const auto byte = [address](unsigned index) { return static_cast<UINT8>(address >> kRegisterBits >> 8 * index); };
  const auto found = functions_.find({segment, byte(2), byte(1), byte(0)});
  return found == functions_.end() ? nullptr : &found->second;
}

UINT8 Pci::Load(Space space, UINT16 segment, UINT64 address) {
  if (space == Space::kConfiguration) {
    const PciFunction* function = FunctionAt(segment, address);
    // Ones are what a real bus returns for an absent function, and a vendor of 0xFFFF tells a scan
    // that nobody is there.
    return function != nullptr ? function->Read(address % PciFunction::kSpaceSize) : UINT8_MAX;
  }
  if (kRam.Holds(address, 1)) return LoadRam(address);
  const auto found = registers_.find({space, address});
  return found == registers_.end() ? 0 : found->second;
}

void Pci::Store(Space space, UINT16 segment, UINT64 address, UINT8 value) {
  if (space == Space::kConfiguration) {
    // A write to an absent function is lost, and the transfer still succeeds.
    if (PciFunction* function = FunctionAt(segment, address)) function->Write(address % PciFunction::kSpaceSize, value);
  } else if (kRam.Holds(address, 1)) {
    StoreRam(address, value);
  } else {
    // Only bytes that were written take up room here, so a window of 4 GiB costs nothing until it
    // is used. Load gives 0 for the rest.
    registers_[{space, address}] = value;
  }
}

PciFunctions LoadPciFunctions(const std::string& path) {
  std::string text(BuiltInPciDump());
  if (!path.empty()) {
    const std::optional<MappedFile> file = MappedFile::Open(path);
    if (!file) RefuseInput("cannot read " + path);
    // The text is copied because the mapping ends with this block, before the parser runs.
    text.assign(file->bytes().begin(), file->bytes().end());
  }
  std::optional<PciFunctions> functions = ParsePciDump(text);
  if (!functions) RefuseInput(path + " is not the output of lspci -xxxx");
  return std::move(*functions);
}

}  // namespace board

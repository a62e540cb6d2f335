#include "diskwire/boot_table.h"

#include <algorithm>

#include "diskwire/nic.h"
#include "diskwire/settings/text_forms.h"
#include "lib/base/memory.h"
#include "lib/base/scope.h"
#include "lib/device_path/locate.h"
#include "uefi/configuration_tables.h"
#include "uefi/pci_io.h"

namespace diskwire {
namespace {

constexpr size_t kTableSize = 2048;
constexpr size_t kControlOffset = 48;
// The control structure has room for so many ports even when there are fewer.
constexpr size_t kLeastPorts = 2;

enum StructureId : UINT8 { kControl = 1, kInitiator, kNic, kTarget };
constexpr UINT8 kValidAndSelected = 0x03;
constexpr UINT8 kGlobalAddress = 0x04;
enum Origin : UINT8 { kManual = 1, kDhcp = 3 };

struct [[gnu::packed]] StructureHeader {
  StructureId id;
  UINT8 version = 1;
  UINT16 length;
  UINT8 index = 0;
  UINT8 flags = 0;
};

struct [[gnu::packed]] HeapText {
  UINT16 length;
  UINT16 offset;
};

// An IPv4 address in the form of an IPv6 one.
struct IbftIp4Mapped {
  IbftIp4Mapped(EFI_IPv4_ADDRESS ip4) : address(ip4) {}

  UINT8 prefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  EFI_IPv4_ADDRESS address;
};

// A PortOffsets for each port follows.
struct [[gnu::packed]] ControlStructure {
  StructureHeader header;
  UINT16 extensions;
  UINT16 initiator;
};

struct PortOffsets {
  UINT16 nic;
  UINT16 target;
};

struct [[gnu::packed]] InitiatorStructure {
  StructureHeader header;
  UINT8 servers[4][16];
  HeapText name;
};
static_assert(sizeof(InitiatorStructure) == 74);

struct [[gnu::packed]] NicStructure {
  StructureHeader header;
  IbftIp4Mapped address;
  UINT8 prefix_length;
  Origin origin;
  IbftIp4Mapped gateway, primary_dns, secondary_dns, dhcp_server;
  UINT16 vlan_id;
  std::array<UINT8, 6> mac;
  UINT16 pci_location;
  HeapText host_name = {};
};
static_assert(sizeof(NicStructure) == 102);

struct [[gnu::packed]] TargetStructure {
  StructureHeader header;
  IbftIp4Mapped address;
  UINT16 port;
  Lun lun;
  ChapType chap_type;
  UINT8 nic_index;
  HeapText name, chap_name, chap_secret, reverse_chap_name, reverse_chap_secret;
};
static_assert(sizeof(TargetStructure) == 54);

// Structures grow up from the header, and texts down from the end. Both fail with EFI_BUFFER_TOO_SMALL where they meet.
class TableWriter {
 public:
  explicit TableWriter(MutableByteSpan table) : table_(table) { MemZero(table.data(), table.size()); }

  Result<void> Write(std::span<const BootTablePort> ports) {
    const size_t control_size = sizeof(ControlStructure) + std::max(ports.size(), kLeastPorts) * sizeof(PortOffsets);
    TRY(Reserve(control_size));
    const ControlStructure control = {.header = {.id = kControl, .length = static_cast<UINT16>(control_size)},
                                      .initiator = TRY(IbftFillInitiator(ports))};
    WriteAt(table_, kControlOffset, control);
    for (size_t index = 0; index < ports.size(); ++index) {
      const auto number = static_cast<UINT8>(index);
      const PortOffsets offsets = {TRY(AddNic(ports[index], number)), TRY(AddTarget(ports[index], number))};
      WriteAt(table_, kControlOffset + sizeof(control) + index * sizeof(offsets), offsets);
    }
    return {};
  }

 private:
  Result<UINT16> Reserve(size_t size) {
    constexpr size_t kAlignment = 8;
    size += -size % kAlignment;
    if (size > heap_ - end_) return Error(EFI_BUFFER_TOO_SMALL);
    return static_cast<UINT16>(std::exchange(end_, end_ + size));
  }

  Result<UINT16> Add(const auto& structure) {
    const UINT16 offset = TRY(Reserve(sizeof(structure)));
    WriteAt(table_, offset, structure);
    return offset;
  }

  Result<HeapText> IbftHeapPut(AsciiView text, bool is_used = true) {
    if (!is_used) return HeapText{};
    if (AsciiStrSize(text) > heap_ - end_) return Error(EFI_BUFFER_TOO_SMALL);
    heap_ -= AsciiStrSize(text);
    std::ranges::copy(text, &table_[heap_]);
    return HeapText{static_cast<UINT16>(text.size()), static_cast<UINT16>(heap_)};
  }

  // A port that has not logged in may have got no name.
  Result<UINT16> IbftFillInitiator(std::span<const BootTablePort> ports) {
    const auto active = std::ranges::find_if(ports, &BootTablePort::is_logged_in);
    const bool is_valid = active != ports.end();
    const Account& account = (is_valid ? *active : ports.front()).account;
    return Add(InitiatorStructure{
        .header = {.id = kInitiator, .length = sizeof(InitiatorStructure), .flags = FlagsIf(is_valid)},
        .name = TRY(IbftHeapPut(account.InitiatorName.View()))});
  }

  Result<UINT16> AddNic(const BootTablePort& port, UINT8 index) {
    const IScsiSessionSettings& settings = port.account.Settings;
    const UINT8 flags = FlagsIf(port.is_logged_in, kValidAndSelected | kGlobalAddress);
    return Add(NicStructure{.header = {.id = kNic, .length = sizeof(NicStructure), .index = index, .flags = flags},
                            .address = settings.LocalIp,
                            .prefix_length = static_cast<UINT8>(IScsiMaskPrefixLength(settings.SubnetMask)),
                            .origin = settings.InitiatorFromDhcp != 0 ? kDhcp : kManual,
                            .gateway = settings.Gateway,
                            .primary_dns = settings.PrimaryDns,
                            .secondary_dns = settings.SecondaryDns,
                            .dhcp_server = settings.DhcpServer,
                            .vlan_id = port.vlan_id,
                            .mac = port.mac,
                            .pci_location = port.pci_location});
  }

  Result<UINT16> AddTarget(const BootTablePort& port, UINT8 index) {
    const IScsiSessionSettings& settings = port.account.Settings;
    const ISCSI_NIC_CHAP_SETTINGS& chap = port.account.AuthConfig;
    const bool has_chap = chap.CHAPType != kNoChap;
    const bool is_mutual = chap.CHAPType == kMutualChap;
    return Add(TargetStructure{.header = {.id = kTarget,
                                          .length = sizeof(TargetStructure),
                                          .index = index,
                                          .flags = FlagsIf(port.is_logged_in)},
                               .address = settings.TargetIp,
                               .port = settings.TargetPort,
                               .lun = settings.BootLun,
                               .chap_type = chap.CHAPType,
                               .nic_index = index,
                               .name = TRY(IbftHeapPut(settings.TargetName.View())),
                               .chap_name = TRY(IbftHeapPut(chap.CHAPName.View(), has_chap)),
                               .chap_secret = TRY(IbftHeapPut(chap.CHAPSecret.View(), has_chap)),
                               .reverse_chap_name = TRY(IbftHeapPut(chap.ReverseChapName.View(), is_mutual)),
                               .reverse_chap_secret = TRY(IbftHeapPut(chap.ReverseChapSecret.View(), is_mutual))});
  }

  static UINT8 FlagsIf(bool is_valid, UINT8 flags = kValidAndSelected) { return is_valid ? flags : 0; }

  MutableByteSpan table_;
  size_t end_ = kControlOffset;
  size_t heap_ = kTableSize;
};

UINT8 ByteChecksum8(ByteSpan bytes) {
  UINT8 checksum = 0;
  for (const UINT8 byte : bytes) checksum -= byte;
  return checksum;
}

Result<UINT16> IScsiNicPciLocation(EFI_HANDLE nic) {
  const LocatedDevice card = TRY(LocateDevice(TRY(DevPathOfHandle(nic)), EFI_PCI_IO_PROTOCOL_GUID));
  auto* pci = TRY(HandleProtocol<EFI_PCI_IO_PROTOCOL>(card.handle));
  UINTN segment = 0, bus = 0, device = 0, function = 0;
  TRY(pci->GetLocation(pci, &segment, &bus, &device, &function));
  return static_cast<UINT16>(bus << 8 | device << 3 | function);
}

Result<Vector<BootTablePort>> StartedPorts() {
  Vector<BootTablePort> ports;
  for (const IScsiNicPrivate* nic : TRY(StartedNics())) {
    const MacAddress mac = TRY(NetMacAddressOf(nic->Nic()));
    TRY(ports.Append({.account = nic->GetAccount(),
                      .is_logged_in = nic->IsAttached(),
                      .mac = *ReadAt<std::array<UINT8, 6>>(mac.address.Addr),
                      .vlan_id = NetVlanIdOf(nic->Nic()),
                      .pci_location = IScsiNicPciLocation(nic->Nic()).ValueOr(0)}));
  }
  return ports;
}

// All zero on a machine that has only the extended root table.
Result<EFI_ACPI_DESCRIPTION_HEADER> RootTableHeader() {
  const void* found = FindConfigurationTable(EFI_ACPI_20_TABLE_GUID);
  if (found == nullptr) found = FindConfigurationTable(ACPI_TABLE_GUID);
  if (found == nullptr) return Error(EFI_NOT_FOUND);
  const UINTN address = static_cast<const EFI_ACPI_ROOT_SYSTEM_DESCRIPTION_POINTER*>(found)->RsdtAddress;
  return address != 0 ? *reinterpret_cast<const EFI_ACPI_DESCRIPTION_HEADER*>(address) : EFI_ACPI_DESCRIPTION_HEADER{};
}

constinit std::optional<UINTN> gTableKey;

}  // namespace

Result<Bytes> BuildBootTable(std::span<const BootTablePort> ports, const EFI_ACPI_DESCRIPTION_HEADER& model) {
  Bytes table = TRY(Bytes::WithSize(kTableSize));
  // One port always fits.
  while (!TableWriter(table).Write(ports)) ports = ports.first(ports.size() - 1);

  EFI_ACPI_DESCRIPTION_HEADER header = {.Signature = *ReadAt<UINT32>(BytesOf(AsciiView("iBFT"))),
                                        .Length = kTableSize,
                                        .Revision = 1,
                                        .OemTableId = model.OemTableId};
  std::ranges::copy(model.OemId, header.OemId);
  WriteAt(table, 0, header);
  table[offsetof(EFI_ACPI_DESCRIPTION_HEADER, Checksum)] = ByteChecksum8(table);
  return table;
}

Result<void> IScsiPublishBootTable() {
  auto* acpi = TRY(LocateProtocol<EFI_ACPI_TABLE_PROTOCOL>());
  const EFI_ACPI_DESCRIPTION_HEADER root = TRY(RootTableHeader());
  if (gTableKey) TRY(acpi->UninstallAcpiTable(acpi, *gTableKey));
  gTableKey.reset();
  const Vector<BootTablePort> ports = TRY(StartedPorts());
  if (ports.empty()) return {};

  Bytes table = TRY(BuildBootTable(ports, root));
  const ScopeGuard wipe([&table] { MemZero(table.data(), table.size()); });
  UINTN key = 0;
  TRY(acpi->InstallAcpiTable(acpi, table.data(), table.size(), &key));
  gTableKey = key;
  return {};
}

}  // namespace diskwire

#include "shell/core/protocol/consistent_names.h"

#include "lib/base/bytes.h"
#include "lib/base/format.h"
#include "lib/base/sort.h"
#include "lib/base/text.h"
#include "lib/device_path/locate.h"
#include "lib/device_path/text.h"
#include "lib/services/protocol.h"
#include "uefi/block_io.h"
#include "uefi/file.h"
#include "uefi/usb_io.h"

namespace shell {
namespace {

// Whether a USB node asks its device what kind of medium it holds.
constexpr bool PcdShellMapUsbDetail = true;
// How much of a vendor node's data goes into a name.
constexpr size_t PcdShellMapVendorBytes = 0;

constexpr UINT32 kFloppyControllerId = 0x060441D0;

enum class Medium { kUnknown, kFloppy, kHardDisk, kCdRom };
constexpr TextView kMediumPrefixes[] = {u"F", u"FP", u"HD", u"CD"};

// Keyboards, parallel and serial ports and floppy controllers are not what tells one storage device from another.
bool IsHardware(DeviceNodeView node) {
  if (node.type() != ACPI_DEVICE_PATH) return node.type() == HARDWARE_DEVICE_PATH;
  const UINT32 product = ReadAt<UINT32>(node.data()).ValueOr(0) >> 16;
  return product != 0x0301 && product != 0x0401 && product != 0x0501 && product != 0x0604;
}

Result<String> HardwarePathText(DevicePathView path) {
  DevicePath hardware;
  size_t others = 0;
  for (const DeviceNodeView node : path) {
    if (!IsHardware(node)) {
      ++others;
      continue;
    }
    for (size_t i = 0; i < others; ++i) TRY(hardware.Append(DeviceNodeView::EndOfInstance()));
    TRY(hardware.Append(node));
  }
  return DevPathRenderText(hardware);
}

// Builds the part of a name that tells the devices of one piece of hardware apart. Its fields are written in letters
// and in digits by turns, so that they need no separator.
class NodeText {
 public:
  explicit NodeText(DevicePathView path) : path_(path) {}

  Result<void> Add(DeviceNodeView node);
  Result<String> Name(size_t hardware_number) const {
    return Format(u"%s%d%s:", kMediumPrefixes[static_cast<size_t>(medium_)], hardware_number, text_);
  }

 private:
  Result<void> AddMessaging(DeviceNodeView node);
  Result<void> AddNetwork(DeviceNodeView node);
  Result<void> AddVendor(DeviceNodeView node);
  void AskUsbDevice();
  void Suggest(Medium medium) {
    if (medium_ == Medium::kUnknown) medium_ = medium;
  }

  Result<void> ConsistAppendNumber(UINT64 number);
  Result<void> ConsistAppendHexText(TextView digits);
  Result<void> Numbers(std::initializer_list<UINT64> numbers);
  Result<void> HexBytes(ByteSpan bytes);
  Result<void> Endpoints(ByteSpan node_data, size_t address_size);

  DevicePathView path_;
  Medium medium_ = Medium::kUnknown;
  String text_;
  bool in_digits_ = false;
};

Result<void> NodeText::ConsistAppendNumber(UINT64 number) {
  constexpr UINT64 kLetters = 25;
  if (std::exchange(in_digits_, !in_digits_)) return StrAppendFormat(text_, u"%ld", number);
  const size_t start = text_.size();
  do {
    const auto letter = static_cast<CHAR16>(u'a' + number % kLetters);
    TRY(text_.Insert(start, {&letter, 1}));
    number /= kLetters;
  } while (number != 0);
  return {};
}

Result<void> NodeText::ConsistAppendHexText(TextView digits) {
  for (const CHAR16 digit : digits) {
    if (!CharIsHexDigit(digit)) continue;
    const UINTN value = InternalHexCharToUintn(digit);
    // A lone 1 could not be told from the start of 10 to 15, so it is written as 16.
    TRY(in_digits_ ? StrAppendFormat(text_, u"%d", value == 1 ? 16 : value)
                   : text_.Append(static_cast<CHAR16>(u'a' + value)));
  }
  in_digits_ = !in_digits_;
  return {};
}

Result<void> NodeText::Numbers(std::initializer_list<UINT64> numbers) {
  for (const UINT64 number : numbers) TRY(ConsistAppendNumber(number));
  return {};
}

Result<void> NodeText::HexBytes(ByteSpan bytes) {
  String digits;
  for (const UINT8 byte : bytes) TRY(StrAppendFormat(digits, u"%02x", byte));
  return ConsistAppendHexText(digits);
}

// IPv4 and IPv6 nodes of every revision begin with two addresses and two ports.
Result<void> NodeText::Endpoints(ByteSpan node_data, size_t address_size) {
  if (node_data.size() < 2 * (address_size + sizeof(UINT16))) return {};
  for (const size_t side : {0, 1}) {
    TRY(HexBytes(node_data.subspan(side * address_size, address_size)));
    TRY(ConsistAppendNumber(TRY(ReadAt<UINT16>(node_data, 2 * address_size + side * sizeof(UINT16)))));
  }
  return {};
}

void NodeText::AskUsbDevice() {
  constexpr UINT8 kMassStorageClass = 8;
  enum : UINT8 { kMultimedia = 2, kFloppyInterface = 4, kRemovableMedia = 5, kTransparentScsi = 6 };

  const Result<LocatedDevice> device = LocateDevice(path_, EFI_USB_IO_PROTOCOL_GUID);
  auto* usb = device ? FindProtocol<EFI_USB_IO_PROTOCOL>(device->handle) : nullptr;
  EFI_USB_INTERFACE_DESCRIPTOR interface = {};
  if (usb == nullptr || EFI_ERROR(usb->UsbGetInterfaceDescriptor(usb, &interface))) return;
  if (interface.InterfaceClass != kMassStorageClass) return;
  switch (interface.InterfaceSubClass) {
    case kMultimedia: return Suggest(Medium::kCdRom);
    case kFloppyInterface:
    case kRemovableMedia: return Suggest(Medium::kFloppy);
    case kTransparentScsi: return Suggest(Medium::kHardDisk);
  }
}

Result<void> NodeText::AddVendor(DeviceNodeView node) {
  const Result<EFI_GUID> vendor = ReadAt<EFI_GUID>(node.data());
  if (!vendor) return {};
  TRY(ConsistAppendHexText(TRY(Format(u"%g", *vendor))));

  const auto* sas = node.As<SAS_DEVICE_PATH>(node.type(), node.subtype());
  if (*vendor == DEVICE_PATH_MESSAGING_SAS && sas != nullptr) {
    return Numbers({sas->SasAddress, sas->Lun, sas->DeviceTopology, sas->RelativeTargetPort});
  }
  ByteSpan data = node.data().subspan(sizeof(EFI_GUID));
  if (data.size() > PcdShellMapVendorBytes) data = data.first(PcdShellMapVendorBytes);
  return data.empty() ? Result<void>() : HexBytes(data);
}

Result<void> NodeText::AddNetwork(DeviceNodeView node) {
  if (const auto* mac = node.As<MAC_ADDR_DEVICE_PATH>()) {
    constexpr size_t kEthernetAddressSize = 6;
    return HexBytes(node.data().first(mac->IfType <= 1 ? kEthernetAddressSize : sizeof(EFI_MAC_ADDRESS)));
  }
  if (const auto* port = node.As<INFINIBAND_DEVICE_PATH>()) {
    TRY(HexBytes(port->PortGid));
    return Numbers({port->ServiceId, port->TargetPortId, port->DeviceId});
  }
  if (node.subtype() == MSG_IPv4_DP) return Endpoints(node.data(), sizeof(EFI_IPv4_ADDRESS));
  if (node.subtype() == MSG_IPv6_DP) return Endpoints(node.data(), sizeof(EFI_IPv6_ADDRESS));
  return {};
}

Result<void> NodeText::AddMessaging(DeviceNodeView node) {
  if (const auto* n = node.As<ATAPI_DEVICE_PATH>()) return Numbers({n->PrimarySecondary * 2U + n->SlaveMaster});
  if (const auto* n = node.As<SCSI_DEVICE_PATH>()) return Numbers({n->Pun, n->Lun});
  if (const auto* n = node.As<FIBRECHANNEL_DEVICE_PATH>()) return Numbers({n->WWN, n->Lun});
  if (const auto* n = node.As<F1394_DEVICE_PATH>()) return ConsistAppendHexText(TRY(Format(u"%lx", UINT64{n->Guid})));
  if (const auto* n = node.As<I2O_DEVICE_PATH>()) return Numbers({n->Tid});
  if (const auto* n = node.As<UART_DEVICE_PATH>()) return Numbers({n->BaudRate, n->DataBits, n->Parity, n->StopBits});
  if (const auto* n = node.As<DEVICE_LOGICAL_UNIT_DEVICE_PATH>()) return Numbers({n->Lun});
  if (const auto* n = node.As<SATA_DEVICE_PATH>()) {
    return Numbers({n->HBAPortNumber, n->PortMultiplierPortNumber, n->Lun});
  }
  if (const auto* n = node.As<USB_DEVICE_PATH>()) {
    if (PcdShellMapUsbDetail) AskUsbDevice();
    return Numbers({n->ParentPortNumber, n->InterfaceNumber});
  }
  return node.subtype() == MSG_VENDOR_DP ? AddVendor(node) : AddNetwork(node);
}

Result<void> NodeText::Add(DeviceNodeView node) {
  if (node.type() == MESSAGING_DEVICE_PATH) return AddMessaging(node);
  if (node.Is(MEDIA_DEVICE_PATH, MEDIA_VENDOR_DP)) return AddVendor(node);
  if (const auto* acpi = node.As<ACPI_HID_DEVICE_PATH>(); acpi != nullptr && acpi->HID == kFloppyControllerId) {
    medium_ = Medium::kFloppy;
    return ConsistAppendNumber(acpi->UID);
  }
  if (const auto* partition = node.As<HARDDRIVE_DEVICE_PATH>()) {
    Suggest(Medium::kHardDisk);
    return ConsistAppendNumber(partition->PartitionNumber);
  }
  if (const auto* disc = node.As<CDROM_DEVICE_PATH>()) {
    medium_ = Medium::kCdRom;
    return ConsistAppendNumber(disc->BootEntry);
  }
  return {};
}

const String* FindHardware(const ConsistMapTable& table, TextView text) {
  return table.FindIf([text](const String& entry) { return EqualsNoCase(entry, text); });
}

}  // namespace

Result<ConsistMapTable> ConsistMapBuildTable() {
  ConsistMapTable table;
  for (EFI_HANDLE handle : TRY(HandlesWith(EFI_DEVICE_PATH_PROTOCOL_GUID))) {
    const bool is_storage =
        HasProtocol(handle, EFI_BLOCK_IO_PROTOCOL_GUID) || HasProtocol(handle, EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID);
    const Result<DevicePathView> path = DevPathOfHandle(handle);
    if (!is_storage || !path) continue;
    String text = TRY(HardwarePathText(*path));
    if (FindHardware(table, text) == nullptr) TRY(table.Append(std::move(text)));
  }
  Sort(table, [](TextView first, TextView second) { return CompareNoCase(first, second) < 0; });
  return table;
}

Result<String> ConsistMapMakeName(DevicePathView path, const ConsistMapTable& table) {
  const String* hardware = FindHardware(table, TRY(HardwarePathText(path)));
  if (hardware == nullptr) return Error(EFI_NOT_FOUND);
  NodeText text(path);
  for (const DeviceNodeView node : path) TRY(text.Add(node));
  return text.Name(table.IndexOf(hardware));
}

}  // namespace shell

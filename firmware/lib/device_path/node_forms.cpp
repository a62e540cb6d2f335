#include "lib/device_path/node_forms.h"

#include <bit>

namespace node_forms {
namespace {

using enum Spelling;
using Fields = std::initializer_list<Field>;

constexpr Field Hex(Place place) { return {kHex, place}; }
constexpr Field Decimal(Place place) { return {kDecimal, place}; }
constexpr Field Guid(Place place) { return {kGuid, place}; }
constexpr Field DecimalOr(UINT32 value, Place place) { return {kDecimalDefault, place, true, value}; }
constexpr Field Named(const Vocabulary& vocabulary, Place place) { return {kNamed, place, true, 0, &vocabulary}; }
constexpr Field Tail(Spelling spelling, UINT8 offset) { return {spelling, {offset, 0}}; }

constexpr Field NotDisplayed(Field field) {
  field.displayed = false;
  return field;
}

constexpr Mark Holds(Place place, UINT32 value) {
  Mark mark{place};
  for (size_t i = 0; i < place.width; ++i) mark.bytes[i] = static_cast<UINT8>(value >> (8 * i));
  return mark;
}

constexpr Mark Holds(Place place, const EFI_GUID& guid) { return {place, std::bit_cast<decltype(Mark::bytes)>(guid)}; }

constexpr UINT8 kHeaderSize = sizeof(EFI_DEVICE_PATH_PROTOCOL);

constexpr Vocabulary kAtaChannels{.terms = {{0, u"Primary"}, {1, u"Secondary"}}, .other_word = u"Primary"};
constexpr Vocabulary kAtaDrives{.terms = {{0, u"Master"}, {1, u"Slave"}}, .other_word = u"Master"};
constexpr Vocabulary kIpProtocols{.terms = {{6, u"TCP"}, {17, u"UDP"}}};
constexpr Vocabulary kIpv4Origins{.terms = {{0, u"DHCP"}, {1, u"Static"}}, .other_word = u"Static", .other_value = 0};
constexpr Vocabulary kIpv6Origins{.terms = {{0, u"Static"}, {1, u"StatelessAutoConfigure"}},
                                  .other_word = u"StatefulAutoConfigure",
                                  .other_value = 2};
constexpr Vocabulary kParities{.terms = {{0, u"D"}, {1, u"N"}, {2, u"E"}, {3, u"O"}, {4, u"M"}, {5, u"S"}},
                               .other_word = u"x",
                               .by_initial = true};
constexpr Vocabulary kStopBits{.terms = {{0, u"D"}, {1, u"1"}, {2, u"1.5"}, {3, u"2"}}, .other_word = u"x"};
constexpr Vocabulary kFlowControls{
    .terms = {{0, u"None"}, {UART_FLOW_CONTROL_HARDWARE, u"Hardware"}, {UART_FLOW_CONTROL_XON_XOFF, u"XonXoff"}},
    .other_value = 0,
    .mask = UART_FLOW_CONTROL_HARDWARE | UART_FLOW_CONTROL_XON_XOFF};
constexpr Vocabulary kHeaderDigests{.terms = {{0, u"None"}, {ISCSI_LOGIN_OPTION_HEADER_DIGEST_USING_CRC32C, u"CRC32C"}},
                                    .other_value = 0,
                                    .mask = ISCSI_LOGIN_OPTION_HEADER_DIGEST_USING_CRC32C};
constexpr Vocabulary kDataDigests{.terms = {{0, u"None"}, {ISCSI_LOGIN_OPTION_DATA_DIGEST_USING_CRC32C, u"CRC32C"}},
                                  .other_value = 0,
                                  .mask = ISCSI_LOGIN_OPTION_DATA_DIGEST_USING_CRC32C};
constexpr Vocabulary kAuthentications{.terms = {{0, u"CHAP_BI"},
                                                {ISCSI_LOGIN_OPTION_CHAP_UNI, u"CHAP_UNI"},
                                                {ISCSI_LOGIN_OPTION_AUTHMETHOD_NON, u"None"}},
                                      .other_word = u"None",
                                      .other_value = 0,
                                      .mask = ISCSI_LOGIN_OPTION_AUTHMETHOD_NON | ISCSI_LOGIN_OPTION_CHAP_UNI};
constexpr Vocabulary kIscsiProtocols{.terms = {{0, u"TCP"}, {0, u""}}, .other_word = u"reserved", .other_value = 1};
constexpr Vocabulary kBbsTypes{.terms = {{BBS_TYPE_FLOPPY, u"Floppy"},
                                         {BBS_TYPE_HARDDRIVE, u"HD"},
                                         {BBS_TYPE_CDROM, u"CDROM"},
                                         {BBS_TYPE_PCMCIA, u"PCMCIA"},
                                         {BBS_TYPE_USB, u"USB"},
                                         {BBS_TYPE_EMBEDDED_NETWORK, u"Network"}}};

// Families of forms that differ only in name and mark.

constexpr Fields kPnpFields = {Hex(PLACE_OF(ACPI_HID_DEVICE_PATH, UID))};

constexpr Form Pnp(std::u16string_view name, UINT16 product) {
  const Mark mark = Holds(PLACE_OF(ACPI_HID_DEVICE_PATH, HID), EISA_PNP_ID(product));
  return {name, ACPI_DEVICE_PATH, ACPI_DP, sizeof(ACPI_HID_DEVICE_PATH), kPnpFields, mark};
}

constexpr Place kVendorGuid = PLACE_OF(VENDOR_DEVICE_PATH, Guid);
constexpr Fields kVendorFields = {Guid(kVendorGuid), Tail(kVendorData, sizeof(VENDOR_DEVICE_PATH))};

constexpr Form Vendor(std::u16string_view name, UINT8 type, UINT8 subtype) {
  return {name, type, subtype, sizeof(VENDOR_DEVICE_PATH), kVendorFields};
}

constexpr Form Shortcut(std::u16string_view name, const EFI_GUID& vendor, UINT8 size = sizeof(VENDOR_DEVICE_PATH),
                        Fields fields = {}, When when = When::kShortcuts) {
  return {name, MESSAGING_DEVICE_PATH, MSG_VENDOR_DP, size, fields, Holds(kVendorGuid, vendor), when};
}

constexpr Fields kFlowControlFields = {Named(kFlowControls, PLACE_OF(UART_FLOW_CONTROL_DEVICE_PATH, FlowControlMap))};
constexpr Fields kSasFields = {Hex(PLACE_OF(SAS_DEVICE_PATH, SasAddress)),
                               Hex(PLACE_OF(SAS_DEVICE_PATH, Lun)),
                               Hex(PLACE_OF(SAS_DEVICE_PATH, RelativeTargetPort)),
                               {kTopology, PLACE_OF(SAS_DEVICE_PATH, DeviceTopology)},
                               Hex(PLACE_OF(SAS_DEVICE_PATH, Reserved))};

constexpr Field kUsbVendor = Hex(PLACE_OF(USB_CLASS_DEVICE_PATH, VendorId));
constexpr Field kUsbProduct = Hex(PLACE_OF(USB_CLASS_DEVICE_PATH, ProductId));
constexpr Field kUsbClass = Hex(PLACE_OF(USB_CLASS_DEVICE_PATH, DeviceClass));
constexpr Field kUsbSubclass = Hex(PLACE_OF(USB_CLASS_DEVICE_PATH, DeviceSubClass));
constexpr Field kUsbProtocol = Hex(PLACE_OF(USB_CLASS_DEVICE_PATH, DeviceProtocol));
constexpr Fields kUsbClassFields = {kUsbVendor, kUsbProduct, kUsbSubclass, kUsbProtocol};
constexpr Fields kUsbApplicationFields = {kUsbVendor, kUsbProduct, kUsbProtocol};

constexpr Form UsbClass(std::u16string_view name, UINT8 device_class) {
  const Mark mark = Holds(kUsbClass.place, device_class);
  return {name, MESSAGING_DEVICE_PATH, MSG_USB_CLASS_DP, sizeof(USB_CLASS_DEVICE_PATH), kUsbClassFields, mark};
}

constexpr Form UsbApplication(std::u16string_view name, UINT8 subclass) {
  constexpr UINT8 kApplicationSpecific = 0xFE;
  const Mark mark{{kUsbClass.place.offset, 2}, {kApplicationSpecific, subclass}};
  return {name, MESSAGING_DEVICE_PATH, MSG_USB_CLASS_DP, sizeof(USB_CLASS_DEVICE_PATH), kUsbApplicationFields, mark};
}

constexpr Field kDiskStart = Hex(PLACE_OF(MEDIA_RAM_DISK_DEVICE_PATH, StartingAddr));
constexpr Field kDiskEnd = Hex(PLACE_OF(MEDIA_RAM_DISK_DEVICE_PATH, EndingAddr));
constexpr Field kDiskInstance = Decimal(PLACE_OF(MEDIA_RAM_DISK_DEVICE_PATH, Instance));
constexpr Field kDiskType = Guid(PLACE_OF(MEDIA_RAM_DISK_DEVICE_PATH, TypeGuid));
constexpr Fields kRamDiskFields = {kDiskStart, kDiskEnd, kDiskInstance};

constexpr Form RamDisk(std::u16string_view name, const EFI_GUID& type) {
  const Mark mark = Holds(kDiskType.place, type);
  return {name, MEDIA_DEVICE_PATH, MEDIA_RAM_DISK_DP, sizeof(MEDIA_RAM_DISK_DEVICE_PATH), kRamDiskFields, mark};
}

constexpr Field kSubtype = Decimal(PLACE_OF(EFI_DEVICE_PATH_PROTOCOL, SubType));
constexpr Fields kGenericFields = {kSubtype, Tail(kRawData, kHeaderSize)};

constexpr Form Generic(std::u16string_view name, UINT8 type) {
  return {name, type, std::nullopt, kHeaderSize, kGenericFields};
}

constexpr Form kFilePath = {u"", MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP, kHeaderSize, {Tail(kPathName, kHeaderSize)}};

// clang-format off
constexpr Form kForms[] = {
    kFilePath,

    {u"Pci", HARDWARE_DEVICE_PATH, HW_PCI_DP, sizeof(PCI_DEVICE_PATH),
     {Hex(PLACE_OF(PCI_DEVICE_PATH, Device)), Hex(PLACE_OF(PCI_DEVICE_PATH, Function))}},
    {u"PcCard", HARDWARE_DEVICE_PATH, HW_PCCARD_DP, sizeof(PCCARD_DEVICE_PATH),
     {Hex(PLACE_OF(PCCARD_DEVICE_PATH, FunctionNumber))}},
    {u"MemoryMapped", HARDWARE_DEVICE_PATH, HW_MEMMAP_DP, sizeof(MEMMAP_DEVICE_PATH),
     {Hex(PLACE_OF(MEMMAP_DEVICE_PATH, MemoryType)), Hex(PLACE_OF(MEMMAP_DEVICE_PATH, StartingAddress)),
      Hex(PLACE_OF(MEMMAP_DEVICE_PATH, EndingAddress))}},
    Vendor(u"VenHw", HARDWARE_DEVICE_PATH, HW_VENDOR_DP),
    {u"Ctrl", HARDWARE_DEVICE_PATH, HW_CONTROLLER_DP, sizeof(CONTROLLER_DEVICE_PATH),
     {Hex(PLACE_OF(CONTROLLER_DEVICE_PATH, ControllerNumber))}},
    {u"BMC", HARDWARE_DEVICE_PATH, HW_BMC_DP, sizeof(BMC_DEVICE_PATH),
     {Hex(PLACE_OF(BMC_DEVICE_PATH, InterfaceType)), {kAlwaysHex, PLACE_OF(BMC_DEVICE_PATH, BaseAddress)}}},

    Pnp(u"PciRoot", 0x0A03),
    Pnp(u"PcieRoot", 0x0A08),
    Pnp(u"Floppy", 0x0604),
    Pnp(u"Keyboard", 0x0301),
    Pnp(u"Serial", 0x0501),
    Pnp(u"ParallelPort", 0x0401),
    {u"Acpi", ACPI_DEVICE_PATH, ACPI_DP, sizeof(ACPI_HID_DEVICE_PATH),
     {{kAcpiId, PLACE_OF(ACPI_HID_DEVICE_PATH, HID)}, Hex(PLACE_OF(ACPI_HID_DEVICE_PATH, UID))}},
    {u"AcpiExp", ACPI_DEVICE_PATH, ACPI_EXTENDED_DP, sizeof(ACPI_EXTENDED_HID_DEVICE_PATH),
     {{kEisaId, PLACE_OF(ACPI_EXTENDED_HID_DEVICE_PATH, HID)}, {kEisaId, PLACE_OF(ACPI_EXTENDED_HID_DEVICE_PATH, CID)},
      Tail(kUidString, sizeof(ACPI_EXTENDED_HID_DEVICE_PATH))},
     {}, When::kOnlyUidString},
    {u"AcpiEx", ACPI_DEVICE_PATH, ACPI_EXTENDED_DP, sizeof(ACPI_EXTENDED_HID_DEVICE_PATH),
     {Tail(kExpandedAcpi, sizeof(ACPI_EXTENDED_HID_DEVICE_PATH))}},
    {u"AcpiAdr", ACPI_DEVICE_PATH, ACPI_ADR_DP, sizeof(ACPI_ADR_DEVICE_PATH),
     {{kHexList, PLACE_OF(ACPI_ADR_DEVICE_PATH, ADR)}}},

    {u"Ata", MESSAGING_DEVICE_PATH, MSG_ATAPI_DP, sizeof(ATAPI_DEVICE_PATH),
     {NotDisplayed(Named(kAtaChannels, PLACE_OF(ATAPI_DEVICE_PATH, PrimarySecondary))),
      NotDisplayed(Named(kAtaDrives, PLACE_OF(ATAPI_DEVICE_PATH, SlaveMaster))),
      Hex(PLACE_OF(ATAPI_DEVICE_PATH, Lun))}},
    {u"Scsi", MESSAGING_DEVICE_PATH, MSG_SCSI_DP, sizeof(SCSI_DEVICE_PATH),
     {Hex(PLACE_OF(SCSI_DEVICE_PATH, Pun)), Hex(PLACE_OF(SCSI_DEVICE_PATH, Lun))}},
    {u"Fibre", MESSAGING_DEVICE_PATH, MSG_FIBRECHANNEL_DP, sizeof(FIBRECHANNEL_DEVICE_PATH),
     {Hex(PLACE_OF(FIBRECHANNEL_DEVICE_PATH, WWN)), Hex(PLACE_OF(FIBRECHANNEL_DEVICE_PATH, Lun))}},
    {u"FibreEx", MESSAGING_DEVICE_PATH, MSG_FIBRECHANNELEX_DP, sizeof(FIBRECHANNELEX_DEVICE_PATH),
     {{kBigEndianHex, PLACE_OF(FIBRECHANNELEX_DEVICE_PATH, WWN)},
      {kBigEndianHex, PLACE_OF(FIBRECHANNELEX_DEVICE_PATH, Lun)}}},
    {u"I1394", MESSAGING_DEVICE_PATH, MSG_1394_DP, sizeof(F1394_DEVICE_PATH),
     {{kPaddedHex, PLACE_OF(F1394_DEVICE_PATH, Guid)}}},
    {u"USB", MESSAGING_DEVICE_PATH, MSG_USB_DP, sizeof(USB_DEVICE_PATH),
     {Hex(PLACE_OF(USB_DEVICE_PATH, ParentPortNumber)), Hex(PLACE_OF(USB_DEVICE_PATH, InterfaceNumber))}},
    {u"I2O", MESSAGING_DEVICE_PATH, MSG_I2O_DP, sizeof(I2O_DEVICE_PATH), {Hex(PLACE_OF(I2O_DEVICE_PATH, Tid))}},
    {u"Infiniband", MESSAGING_DEVICE_PATH, MSG_INFINIBAND_DP, sizeof(INFINIBAND_DEVICE_PATH),
     {Hex(PLACE_OF(INFINIBAND_DEVICE_PATH, ResourceFlags)), Guid(PLACE_OF(INFINIBAND_DEVICE_PATH, PortGid)),
      Hex(PLACE_OF(INFINIBAND_DEVICE_PATH, ServiceId)), Hex(PLACE_OF(INFINIBAND_DEVICE_PATH, TargetPortId)),
      Hex(PLACE_OF(INFINIBAND_DEVICE_PATH, DeviceId))}},
    Shortcut(u"VenPcAnsi", EFI_PC_ANSI_GUID),
    Shortcut(u"VenVt100", EFI_VT_100_GUID),
    Shortcut(u"VenVt100Plus", EFI_VT_100_PLUS_GUID),
    Shortcut(u"VenUtf8", EFI_VT_UTF8_GUID),
    // Both kinds of flow control at once have no word, and such a node has no text.
    Shortcut(u"", DEVICE_PATH_MESSAGING_UART_FLOW_CONTROL, sizeof(UART_FLOW_CONTROL_DEVICE_PATH), {},
             When::kShortcutsAndBothFlowControls),
    Shortcut(u"UartFlowCtrl", DEVICE_PATH_MESSAGING_UART_FLOW_CONTROL, sizeof(UART_FLOW_CONTROL_DEVICE_PATH),
             kFlowControlFields),
    Shortcut(u"SAS", DEVICE_PATH_MESSAGING_SAS, sizeof(SAS_DEVICE_PATH), kSasFields),
    // Stored paths have one byte of vendor data here, and must go on comparing equal to what this text gives.
    Shortcut(u"DebugPort", EFI_DEBUGPORT_PROTOCOL_GUID, sizeof(VENDOR_DEVICE_PATH) + 1),
    Vendor(u"VenMsg", MESSAGING_DEVICE_PATH, MSG_VENDOR_DP),
    {u"MAC", MESSAGING_DEVICE_PATH, MSG_MAC_ADDR_DP, sizeof(MAC_ADDR_DEVICE_PATH),
     {{kMac, PLACE_OF(MAC_ADDR_DEVICE_PATH, MacAddress)}, Hex(PLACE_OF(MAC_ADDR_DEVICE_PATH, IfType))}},
    {u"IPv4", MESSAGING_DEVICE_PATH, MSG_IPv4_DP, sizeof(IPv4_DEVICE_PATH),
     {{kIpv4, PLACE_OF(IPv4_DEVICE_PATH, RemoteIpAddress)},
      NotDisplayed(Named(kIpProtocols, PLACE_OF(IPv4_DEVICE_PATH, Protocol))),
      NotDisplayed(Named(kIpv4Origins, PLACE_OF(IPv4_DEVICE_PATH, StaticIpAddress))),
      NotDisplayed({kIpv4, PLACE_OF(IPv4_DEVICE_PATH, LocalIpAddress)}),
      NotDisplayed(Tail(kIpv4Route, offsetof(IPv4_DEVICE_PATH, GatewayIpAddress)))}},
    {u"IPv6", MESSAGING_DEVICE_PATH, MSG_IPv6_DP, sizeof(IPv6_DEVICE_PATH),
     {{kIpv6, PLACE_OF(IPv6_DEVICE_PATH, RemoteIpAddress)},
      NotDisplayed(Named(kIpProtocols, PLACE_OF(IPv6_DEVICE_PATH, Protocol))),
      NotDisplayed(Named(kIpv6Origins, PLACE_OF(IPv6_DEVICE_PATH, IpAddressOrigin))),
      NotDisplayed({kIpv6, PLACE_OF(IPv6_DEVICE_PATH, LocalIpAddress)}),
      NotDisplayed(Tail(kIpv6Route, offsetof(IPv6_DEVICE_PATH, PrefixLength)))}},
    {u"Uart", MESSAGING_DEVICE_PATH, MSG_UART_DP, sizeof(UART_DEVICE_PATH),
     {DecimalOr(115200, PLACE_OF(UART_DEVICE_PATH, BaudRate)), DecimalOr(8, PLACE_OF(UART_DEVICE_PATH, DataBits)),
      Named(kParities, PLACE_OF(UART_DEVICE_PATH, Parity)), Named(kStopBits, PLACE_OF(UART_DEVICE_PATH, StopBits))}},
    UsbClass(u"UsbAudio", 0x01),
    UsbClass(u"UsbCDCControl", 0x02),
    UsbClass(u"UsbHID", 0x03),
    UsbClass(u"UsbImage", 0x06),
    UsbClass(u"UsbPrinter", 0x07),
    UsbClass(u"UsbMassStorage", 0x08),
    UsbClass(u"UsbHub", 0x09),
    UsbClass(u"UsbCDCData", 0x0A),
    UsbClass(u"UsbSmartCard", 0x0B),
    UsbClass(u"UsbVideo", 0x0E),
    UsbClass(u"UsbDiagnostic", 0xDC),
    UsbClass(u"UsbWireless", 0xE0),
    UsbApplication(u"UsbDeviceFirmwareUpdate", 0x01),
    UsbApplication(u"UsbIrdaBridge", 0x02),
    UsbApplication(u"UsbTestAndMeasurement", 0x03),
    {u"UsbClass", MESSAGING_DEVICE_PATH, MSG_USB_CLASS_DP, sizeof(USB_CLASS_DEVICE_PATH),
     {kUsbVendor, kUsbProduct, kUsbClass, kUsbSubclass, kUsbProtocol}},
    {u"UsbWwid", MESSAGING_DEVICE_PATH, MSG_USB_WWID_DP, sizeof(USB_WWID_DEVICE_PATH),
     {Hex(PLACE_OF(USB_WWID_DEVICE_PATH, VendorId)), Hex(PLACE_OF(USB_WWID_DEVICE_PATH, ProductId)),
      Hex(PLACE_OF(USB_WWID_DEVICE_PATH, InterfaceNumber)), Tail(kSerialNumber, sizeof(USB_WWID_DEVICE_PATH))}},
    {u"Unit", MESSAGING_DEVICE_PATH, MSG_DEVICE_LOGICAL_UNIT_DP, sizeof(DEVICE_LOGICAL_UNIT_DEVICE_PATH),
     {Hex(PLACE_OF(DEVICE_LOGICAL_UNIT_DEVICE_PATH, Lun))}},
    {u"Sata", MESSAGING_DEVICE_PATH, MSG_SATA_DP, sizeof(SATA_DEVICE_PATH),
     {Hex(PLACE_OF(SATA_DEVICE_PATH, HBAPortNumber)), Hex(PLACE_OF(SATA_DEVICE_PATH, PortMultiplierPortNumber)),
      Hex(PLACE_OF(SATA_DEVICE_PATH, Lun))}},
    {u"iSCSI", MESSAGING_DEVICE_PATH, MSG_ISCSI_DP, sizeof(ISCSI_DEVICE_PATH),
     {Tail(kAscii, sizeof(ISCSI_DEVICE_PATH)), Hex(PLACE_OF(ISCSI_DEVICE_PATH, TargetPortalGroupTag)),
      Hex(PLACE_OF(ISCSI_DEVICE_PATH, Lun)), Named(kHeaderDigests, PLACE_OF(ISCSI_DEVICE_PATH, LoginOption)),
      Named(kDataDigests, PLACE_OF(ISCSI_DEVICE_PATH, LoginOption)),
      Named(kAuthentications, PLACE_OF(ISCSI_DEVICE_PATH, LoginOption)),
      Named(kIscsiProtocols, PLACE_OF(ISCSI_DEVICE_PATH, NetworkProtocol))}},
    {u"Vlan", MESSAGING_DEVICE_PATH, MSG_VLAN_DP, sizeof(VLAN_DEVICE_PATH),
     {Decimal(PLACE_OF(VLAN_DEVICE_PATH, VlanId))}},
    {u"SasEx", MESSAGING_DEVICE_PATH, MSG_SASEX_DP, sizeof(SASEX_DEVICE_PATH),
     {{kBigEndianHex, PLACE_OF(SASEX_DEVICE_PATH, SasAddress)}, {kBigEndianHex, PLACE_OF(SASEX_DEVICE_PATH, Lun)},
      Hex(PLACE_OF(SASEX_DEVICE_PATH, RelativeTargetPort)), {kTopology, PLACE_OF(SASEX_DEVICE_PATH, DeviceTopology)}}},
    {u"NVMe", MESSAGING_DEVICE_PATH, MSG_NVME_NAMESPACE_DP, sizeof(NVME_NAMESPACE_DEVICE_PATH),
     {Hex(PLACE_OF(NVME_NAMESPACE_DEVICE_PATH, NamespaceId)),
      {kEui64, PLACE_OF(NVME_NAMESPACE_DEVICE_PATH, NamespaceUuid)}}},
    {u"Uri", MESSAGING_DEVICE_PATH, MSG_URI_DP, kHeaderSize, {Tail(kUri, kHeaderSize)}},
    {u"UFS", MESSAGING_DEVICE_PATH, MSG_UFS_DP, sizeof(UFS_DEVICE_PATH),
     {Hex(PLACE_OF(UFS_DEVICE_PATH, Pun)), Hex(PLACE_OF(UFS_DEVICE_PATH, Lun))}},
    {u"SD", MESSAGING_DEVICE_PATH, MSG_SD_DP, sizeof(SD_DEVICE_PATH), {Hex(PLACE_OF(SD_DEVICE_PATH, SlotNumber))}},
    {u"Bluetooth", MESSAGING_DEVICE_PATH, MSG_BLUETOOTH_DP, sizeof(BLUETOOTH_DEVICE_PATH),
     {{kBluetooth, PLACE_OF(BLUETOOTH_DEVICE_PATH, BD_ADDR)}}},
    {u"Wi-Fi", MESSAGING_DEVICE_PATH, MSG_WIFI_DP, sizeof(WIFI_DEVICE_PATH),
     {{kSsid, PLACE_OF(WIFI_DEVICE_PATH, SSId)}}},
    {u"Emmc", MESSAGING_DEVICE_PATH, MSG_EMMC_DP, sizeof(EMMC_DEVICE_PATH),
     {Hex(PLACE_OF(EMMC_DEVICE_PATH, SlotNumber))}},

    {u"HD", MEDIA_DEVICE_PATH, MEDIA_HARDDRIVE_DP, sizeof(HARDDRIVE_DEVICE_PATH),
     {Decimal(PLACE_OF(HARDDRIVE_DEVICE_PATH, PartitionNumber)),
      {kPartitionSignature, PLACE_OF(HARDDRIVE_DEVICE_PATH, SignatureType)},
      Hex(PLACE_OF(HARDDRIVE_DEVICE_PATH, PartitionStart)), Hex(PLACE_OF(HARDDRIVE_DEVICE_PATH, PartitionSize))}},
    {u"CDROM", MEDIA_DEVICE_PATH, MEDIA_CDROM_DP, sizeof(CDROM_DEVICE_PATH),
     {Hex(PLACE_OF(CDROM_DEVICE_PATH, BootEntry)), NotDisplayed(Hex(PLACE_OF(CDROM_DEVICE_PATH, PartitionStart))),
      NotDisplayed(Hex(PLACE_OF(CDROM_DEVICE_PATH, PartitionSize)))}},
    Vendor(u"VenMedia", MEDIA_DEVICE_PATH, MEDIA_VENDOR_DP),
    {u"Media", MEDIA_DEVICE_PATH, MEDIA_PROTOCOL_DP, sizeof(MEDIA_PROTOCOL_DEVICE_PATH),
     {Guid(PLACE_OF(MEDIA_PROTOCOL_DEVICE_PATH, Protocol))}},
    {u"FvFile", MEDIA_DEVICE_PATH, MEDIA_PIWG_FW_FILE_DP, sizeof(MEDIA_FW_VOL_FILEPATH_DEVICE_PATH),
     {Guid(PLACE_OF(MEDIA_FW_VOL_FILEPATH_DEVICE_PATH, FvFileName))}},
    {u"Fv", MEDIA_DEVICE_PATH, MEDIA_PIWG_FW_VOL_DP, sizeof(MEDIA_FW_VOL_DEVICE_PATH),
     {Guid(PLACE_OF(MEDIA_FW_VOL_DEVICE_PATH, FvName))}},
    {u"Offset", MEDIA_DEVICE_PATH, MEDIA_RELATIVE_OFFSET_RANGE_DP, sizeof(MEDIA_RELATIVE_OFFSET_RANGE_DEVICE_PATH),
     {Hex(PLACE_OF(MEDIA_RELATIVE_OFFSET_RANGE_DEVICE_PATH, StartingOffset)),
      Hex(PLACE_OF(MEDIA_RELATIVE_OFFSET_RANGE_DEVICE_PATH, EndingOffset))}},
    RamDisk(u"VirtualDisk", EFI_VIRTUAL_DISK_GUID),
    RamDisk(u"VirtualCD", EFI_VIRTUAL_CD_GUID),
    RamDisk(u"PersistentVirtualDisk", EFI_PERSISTENT_VIRTUAL_DISK_GUID),
    RamDisk(u"PersistentVirtualCD", EFI_PERSISTENT_VIRTUAL_CD_GUID),
    {u"RamDisk", MEDIA_DEVICE_PATH, MEDIA_RAM_DISK_DP, sizeof(MEDIA_RAM_DISK_DEVICE_PATH),
     {kDiskStart, kDiskEnd, kDiskInstance, kDiskType}},

    {u"BBS", BBS_DEVICE_PATH, BBS_BBS_DP, offsetof(BBS_BBS_DEVICE_PATH, String),
     {Named(kBbsTypes, PLACE_OF(BBS_BBS_DEVICE_PATH, DeviceType)), Tail(kAscii, offsetof(BBS_BBS_DEVICE_PATH, String)),
      NotDisplayed(Hex(PLACE_OF(BBS_BBS_DEVICE_PATH, StatusFlag)))}},

    Generic(u"HardwarePath", HARDWARE_DEVICE_PATH),
    Generic(u"AcpiPath", ACPI_DEVICE_PATH),
    Generic(u"Msg", MESSAGING_DEVICE_PATH),
    Generic(u"MediaPath", MEDIA_DEVICE_PATH),
    Generic(u"BbsPath", BBS_DEVICE_PATH),
    {u"Path", std::nullopt, std::nullopt, kHeaderSize,
     {Decimal(PLACE_OF(EFI_DEVICE_PATH_PROTOCOL, Type)), kSubtype, Tail(kRawData, kHeaderSize)}},
};
// clang-format on

}  // namespace

std::span<const Form> AllForms() { return kForms; }

const Form& FilePathForm() { return kFilePath; }

}  // namespace node_forms

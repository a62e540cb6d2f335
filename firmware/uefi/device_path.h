// Device paths: the node header, every kind of node, and the protocols that work on paths.
//
// Nodes lie at any address, so each is packed. A struct holds a node's fixed part; a comment tells what follows it.
#pragma once

#include "uefi/base.h"
#include "uefi/network_address.h"

// Lays out device paths, which name a device as a run of variable-length nodes ending in an end
// node, and the protocols that build, split, print and parse them. A reader looks at the common
// header, chooses a node struct by Type and SubType together, and steps on by Length. Subtype
// numbers repeat between types, so SubType alone decides nothing. The structs cover only fixed
// parts, and their asserted sizes are the offsets at which trailing data starts, except where a
// one-element array stands for it.
inline constexpr EFI_GUID EFI_DEVICE_PATH_PROTOCOL_GUID = "09576e91-6d3f-11d2-8e39-00a0c969723b"_guid;

struct EFI_DEVICE_PATH_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_DEVICE_PATH_PROTOCOL_GUID;

  UINT8 Type;
  UINT8 SubType;
  UINT8 Length[2];  // little-endian; counts this header
};
// The length is Length[0] | Length[1] << 8, so bytes 0x2C, 0x01 mean 300. The next node starts
// that many bytes after this one. A value under 4 cannot be a whole node, and stepping by 0 would
// loop for ever.
static_assert(sizeof(EFI_DEVICE_PATH_PROTOCOL) == 4);

inline constexpr UINT8 HARDWARE_DEVICE_PATH = 0x01;
inline constexpr UINT8 ACPI_DEVICE_PATH = 0x02;
inline constexpr UINT8 MESSAGING_DEVICE_PATH = 0x03;
inline constexpr UINT8 MEDIA_DEVICE_PATH = 0x04;
inline constexpr UINT8 BBS_DEVICE_PATH = 0x05;
// An end node is a bare header, so its Length is 4.
inline constexpr UINT8 END_DEVICE_PATH_TYPE = 0x7F;

// Separates two instances in one path, such as several consoles held in one variable; the walk
// goes on after it. Only 0xFF ends the whole path, and a size taken up to the first 0x01 would cut
// the rest off.
inline constexpr UINT8 END_INSTANCE_DEVICE_PATH_SUBTYPE = 0x01;
inline constexpr UINT8 END_ENTIRE_DEVICE_PATH_SUBTYPE = 0xFF;

// Hardware nodes.

inline constexpr UINT8 HW_PCI_DP = 0x01;
// Function comes before Device, the reverse of the usual written order: device 0x1F, function 2 is
// stored as the bytes 02 1F. The bus number is absent, as it follows from the bridges earlier in
// the path.
struct [[gnu::packed]] PCI_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT8 Function;
  UINT8 Device;
};
static_assert(sizeof(PCI_DEVICE_PATH) == 6);

inline constexpr UINT8 HW_PCCARD_DP = 0x02;
struct [[gnu::packed]] PCCARD_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT8 FunctionNumber;
};
static_assert(sizeof(PCCARD_DEVICE_PATH) == 5);

inline constexpr UINT8 HW_MEMMAP_DP = 0x03;
struct [[gnu::packed]] MEMMAP_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT32 MemoryType;
  EFI_PHYSICAL_ADDRESS StartingAddress;
  EFI_PHYSICAL_ADDRESS EndingAddress;
};
static_assert(sizeof(MEMMAP_DEVICE_PATH) == 24);

// One struct serves three kinds of vendor node. The value to use follows the header's Type: 0x04
// under hardware, 0x0A under messaging and 0x03 under media.
inline constexpr UINT8 HW_VENDOR_DP = 0x04;
inline constexpr UINT8 MSG_VENDOR_DP = 0x0A;
inline constexpr UINT8 MEDIA_VENDOR_DP = 0x03;
struct [[gnu::packed]] VENDOR_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  EFI_GUID Guid;  // the vendor's data follows
};
// The vendor's data is Length - 20 bytes long, and may be empty. Its meaning depends on Guid, so
// compare that first.
static_assert(sizeof(VENDOR_DEVICE_PATH) == 20);

inline constexpr UINT8 HW_CONTROLLER_DP = 0x05;
struct [[gnu::packed]] CONTROLLER_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT32 ControllerNumber;
};
static_assert(sizeof(CONTROLLER_DEVICE_PATH) == 8);

inline constexpr UINT8 HW_BMC_DP = 0x06;
struct [[gnu::packed]] BMC_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT8 InterfaceType;
  UINT64 BaseAddress;
};
// Packing matters here: 4 + 1 + 8 is 13, while natural alignment would move BaseAddress from
// offset 5 to 8.
static_assert(sizeof(BMC_DEVICE_PATH) == 13);

// ACPI nodes.

inline constexpr UINT32 PNP_EISA_ID_CONST = 0x41D0;
// Selects the half that holds the packed three-letter maker code. An id is a PNP one when id &
// 0xFFFF equals 0x41D0; test this before trusting the number from EISA_ID_TO_NUM.
inline constexpr UINT32 PNP_EISA_ID_MASK = 0xFFFF;
// Puts the product number in the high half: 0x0A03, a PCI root bridge, gives 0x0A0341D0. Only 16
// bits of the number survive the shift.
constexpr UINT32 EISA_PNP_ID(UINT32 number) { return (number << 16) | PNP_EISA_ID_CONST; }
// Undoes EISA_PNP_ID, 0x0A0341D0 giving 0x0A03, and drops the maker code without checking it.
constexpr UINT32 EISA_ID_TO_NUM(UINT32 id) { return id >> 16; }

inline constexpr UINT8 ACPI_DP = 0x01;
// HID tells the kind of device and UID tells apart devices with the same HID, so a match needs
// both.
struct [[gnu::packed]] ACPI_HID_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT32 HID;
  UINT32 UID;
};
static_assert(sizeof(ACPI_HID_DEVICE_PATH) == 12);

inline constexpr UINT8 ACPI_EXTENDED_DP = 0x02;
struct [[gnu::packed]] ACPI_EXTENDED_HID_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT32 HID;
  UINT32 UID;
  UINT32 CID;  // three terminated ASCII strings follow: HID, UID and CID
};
// An absent string is still stored as its terminator, so a complete node is at least 16 + 3 = 19
// bytes. Find the second and third strings by scanning past the ones before, within Length.
static_assert(sizeof(ACPI_EXTENDED_HID_DEVICE_PATH) == 16);

inline constexpr UINT8 ACPI_ADR_DP = 0x03;
struct [[gnu::packed]] ACPI_ADR_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT32 ADR;  // more of them may follow
};
// The count of ADR values is (Length - 4) / 4: a node of 12 bytes holds two.
static_assert(sizeof(ACPI_ADR_DEVICE_PATH) == 8);

// Messaging nodes.

inline constexpr UINT8 MSG_ATAPI_DP = 0x01;
// Zero means primary in the first field and master in the second; one means secondary and slave.
struct [[gnu::packed]] ATAPI_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT8 PrimarySecondary;
  UINT8 SlaveMaster;
  UINT16 Lun;
};
static_assert(sizeof(ATAPI_DEVICE_PATH) == 8);

inline constexpr UINT8 MSG_SCSI_DP = 0x02;
struct [[gnu::packed]] SCSI_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT16 Pun;
  UINT16 Lun;
};
static_assert(sizeof(SCSI_DEVICE_PATH) == 8);

inline constexpr UINT8 MSG_FIBRECHANNEL_DP = 0x03;
struct [[gnu::packed]] FIBRECHANNEL_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT32 Reserved;
  UINT64 WWN;
  UINT64 Lun;
};
static_assert(sizeof(FIBRECHANNEL_DEVICE_PATH) == 24);

inline constexpr UINT8 MSG_1394_DP = 0x04;
struct [[gnu::packed]] F1394_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT32 Reserved;
  UINT64 Guid;
};
static_assert(sizeof(F1394_DEVICE_PATH) == 16);

inline constexpr UINT8 MSG_USB_DP = 0x05;
struct [[gnu::packed]] USB_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT8 ParentPortNumber;
  UINT8 InterfaceNumber;
};
static_assert(sizeof(USB_DEVICE_PATH) == 6);

inline constexpr UINT8 MSG_I2O_DP = 0x06;
struct [[gnu::packed]] I2O_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT32 Tid;
};
static_assert(sizeof(I2O_DEVICE_PATH) == 8);

inline constexpr UINT8 MSG_INFINIBAND_DP = 0x09;
struct [[gnu::packed]] INFINIBAND_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT32 ResourceFlags;
  UINT8 PortGid[16];
  UINT64 ServiceId;
  UINT64 TargetPortId;
  UINT64 DeviceId;
};
static_assert(sizeof(INFINIBAND_DEVICE_PATH) == 48);

inline constexpr UINT8 MSG_MAC_ADDR_DP = 0x0B;
struct [[gnu::packed]] MAC_ADDR_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  EFI_MAC_ADDRESS MacAddress;
  UINT8 IfType;
};
// The address field takes 37 - 4 - 1 = 32 bytes whatever the network. IfType tells how many count;
// Ethernet uses the first 6 and leaves the rest as padding.
static_assert(sizeof(MAC_ADDR_DEVICE_PATH) == 37);

inline constexpr UINT8 MSG_IPv4_DP = 0x0C;
struct [[gnu::packed]] IPv4_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  EFI_IPv4_ADDRESS LocalIpAddress;
  EFI_IPv4_ADDRESS RemoteIpAddress;
  UINT16 LocalPort;
  UINT16 RemotePort;
  UINT16 Protocol;
  BOOLEAN StaticIpAddress;
  EFI_IPv4_ADDRESS GatewayIpAddress;  // older firmware ends the node before this field
  EFI_IPv4_ADDRESS SubnetMask;
};
// A node without the last two fields is 27 - 8 = 19 bytes long, so compare Length with 27 before
// reading the gateway or mask; otherwise the read runs into the next node.
static_assert(sizeof(IPv4_DEVICE_PATH) == 27);

inline constexpr UINT8 MSG_IPv6_DP = 0x0D;
struct [[gnu::packed]] IPv6_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  EFI_IPv6_ADDRESS LocalIpAddress;
  EFI_IPv6_ADDRESS RemoteIpAddress;
  UINT16 LocalPort;
  UINT16 RemotePort;
  UINT16 Protocol;
  UINT8 IpAddressOrigin;
  UINT8 PrefixLength;  // older firmware ends the node before this field
  EFI_IPv6_ADDRESS GatewayIpAddress;
};
// The short form ends after IpAddressOrigin, at 43 bytes. PrefixLength and the 16-byte gateway
// make up the other 17, and may be read only when Length covers them.
static_assert(sizeof(IPv6_DEVICE_PATH) == 60);

inline constexpr UINT8 MSG_UART_DP = 0x0E;
// Zero in the speed, data bits, parity or stop bits asks for the device's default. StopBits is a
// code, not a count: 1 is one bit, 2 is one and a half and 3 is two.
struct [[gnu::packed]] UART_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT32 Reserved;
  UINT64 BaudRate;
  UINT8 DataBits;
  UINT8 Parity;
  UINT8 StopBits;
};
static_assert(sizeof(UART_DEVICE_PATH) == 19);

inline constexpr UINT8 MSG_USB_CLASS_DP = 0x0F;
// Matches devices by what they are and not by port. 0xFFFF in either id, or 0xFF in a class field,
// matches any value.
struct [[gnu::packed]] USB_CLASS_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT16 VendorId;
  UINT16 ProductId;
  UINT8 DeviceClass;
  UINT8 DeviceSubClass;
  UINT8 DeviceProtocol;
};
static_assert(sizeof(USB_CLASS_DEVICE_PATH) == 11);

inline constexpr UINT8 MSG_USB_WWID_DP = 0x10;
struct [[gnu::packed]] USB_WWID_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT16 InterfaceNumber;
  UINT16 VendorId;
  UINT16 ProductId;  // the serial number follows, in UCS-2 and not terminated
};
// The serial number has (Length - 10) / 2 characters. With no terminator, that count is the only
// bound, and a copy needs room for one to be added.
static_assert(sizeof(USB_WWID_DEVICE_PATH) == 10);

inline constexpr UINT8 MSG_DEVICE_LOGICAL_UNIT_DP = 0x11;
struct [[gnu::packed]] DEVICE_LOGICAL_UNIT_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT8 Lun;
};
static_assert(sizeof(DEVICE_LOGICAL_UNIT_DEVICE_PATH) == 5);

inline constexpr UINT8 MSG_SATA_DP = 0x12;
// A PortMultiplierPortNumber of 0xFFFF says that the device is attached directly, with no
// multiplier between.
struct [[gnu::packed]] SATA_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT16 HBAPortNumber;
  UINT16 PortMultiplierPortNumber;
  UINT16 Lun;
};
static_assert(sizeof(SATA_DEVICE_PATH) == 10);

inline constexpr UINT8 MSG_ISCSI_DP = 0x13;
struct [[gnu::packed]] ISCSI_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT16 NetworkProtocol;
  UINT16 LoginOption;
  UINT64 Lun;
  UINT16 TargetPortalGroupTag;  // the target's ASCII name follows
};
static_assert(sizeof(ISCSI_DEVICE_PATH) == 18);
// These are values of bit fields, combined with OR: both digests together give 0x000A. Zero in a
// field is a choice too, meaning no digest, CHAP authentication, or CHAP in both directions.
inline constexpr UINT16 ISCSI_LOGIN_OPTION_HEADER_DIGEST_USING_CRC32C = 0x0002;
inline constexpr UINT16 ISCSI_LOGIN_OPTION_DATA_DIGEST_USING_CRC32C = 0x0008;
inline constexpr UINT16 ISCSI_LOGIN_OPTION_AUTHMETHOD_NON = 0x0800;
inline constexpr UINT16 ISCSI_LOGIN_OPTION_CHAP_UNI = 0x1000;

inline constexpr UINT8 MSG_VLAN_DP = 0x14;
struct [[gnu::packed]] VLAN_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT16 VlanId;
};
static_assert(sizeof(VLAN_DEVICE_PATH) == 6);

inline constexpr UINT8 MSG_FIBRECHANNELEX_DP = 0x15;
// Has the same 24 bytes as FIBRECHANNEL_DEVICE_PATH, but holds the name and unit number as byte
// arrays. Their order is the order in memory, so loading one as a UINT64 on a little-endian
// processor reverses it.
struct [[gnu::packed]] FIBRECHANNELEX_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT32 Reserved;
  UINT8 WWN[8];
  UINT8 Lun[8];
};
static_assert(sizeof(FIBRECHANNELEX_DEVICE_PATH) == 24);

inline constexpr UINT8 MSG_SASEX_DP = 0x16;
struct [[gnu::packed]] SASEX_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT8 SasAddress[8];
  UINT8 Lun[8];
  UINT16 DeviceTopology;
  UINT16 RelativeTargetPort;
};
static_assert(sizeof(SASEX_DEVICE_PATH) == 24);

inline constexpr UINT8 MSG_NVME_NAMESPACE_DP = 0x17;
// Despite its name, NamespaceUuid has room for 8 bytes only: it is the namespace's EUI-64, not a
// 16-byte UUID, and zero when the namespace has none.
struct [[gnu::packed]] NVME_NAMESPACE_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT32 NamespaceId;
  UINT64 NamespaceUuid;
};
static_assert(sizeof(NVME_NAMESPACE_DEVICE_PATH) == 16);

// The ASCII text of the URI follows the header, not terminated.
inline constexpr UINT8 MSG_URI_DP = 0x18;

inline constexpr UINT8 MSG_UFS_DP = 0x19;
struct [[gnu::packed]] UFS_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT8 Pun;
  UINT8 Lun;
};
static_assert(sizeof(UFS_DEVICE_PATH) == 6);

inline constexpr UINT8 MSG_SD_DP = 0x1A;
struct [[gnu::packed]] SD_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT8 SlotNumber;
};
static_assert(sizeof(SD_DEVICE_PATH) == 5);

inline constexpr UINT8 MSG_BLUETOOTH_DP = 0x1B;
struct [[gnu::packed]] BLUETOOTH_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT8 BD_ADDR[6];
};
static_assert(sizeof(BLUETOOTH_DEVICE_PATH) == 10);

inline constexpr UINT8 MSG_WIFI_DP = 0x1C;
// A network name may fill all 32 bytes, leaving no terminator, so limit any scan or copy to the
// array's size.
struct [[gnu::packed]] WIFI_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT8 SSId[32];
};
static_assert(sizeof(WIFI_DEVICE_PATH) == 36);

inline constexpr UINT8 MSG_EMMC_DP = 0x1D;
struct [[gnu::packed]] EMMC_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT8 SlotNumber;
};
static_assert(sizeof(EMMC_DEVICE_PATH) == 5);

// Vendor-defined messaging nodes that the standard itself gives.
inline constexpr EFI_GUID EFI_PC_ANSI_GUID = "e0c14753-f9be-11d2-9a0c-0090273fc14d"_guid;
// These GUIDs go in the Guid field of a VENDOR_DEVICE_PATH under messaging; the terminal ones tell
// which character set and control sequences the far end understands.
inline constexpr EFI_GUID EFI_VT_100_GUID = "dfa66065-b419-11d3-9a2d-0090273fc14d"_guid;
inline constexpr EFI_GUID EFI_VT_100_PLUS_GUID = "7baec70b-57e0-4c76-8e87-2f9e28088343"_guid;
inline constexpr EFI_GUID EFI_VT_UTF8_GUID = "ad15a0d6-8bec-4acf-a073-d01de77e2d88"_guid;
inline constexpr EFI_GUID DEVICE_PATH_MESSAGING_UART_FLOW_CONTROL = "37499a9d-542f-4c89-a026-35da142094e4"_guid;
inline constexpr EFI_GUID DEVICE_PATH_MESSAGING_SAS = "d487ddb4-008b-11d9-afdc-001083ffca4d"_guid;
inline constexpr EFI_GUID EFI_DEBUGPORT_PROTOCOL_GUID = "eba4e8d2-3858-41ec-a281-2647ba9660d0"_guid;

// Starts with the same 20 bytes as VENDOR_DEVICE_PATH. Read a node as that first, and as this type
// only once Guid equals DEVICE_PATH_MESSAGING_UART_FLOW_CONTROL and Length covers 24 bytes.
struct [[gnu::packed]] UART_FLOW_CONTROL_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  EFI_GUID Guid;
  UINT32 FlowControlMap;
};
static_assert(sizeof(UART_FLOW_CONTROL_DEVICE_PATH) == 24);
inline constexpr UINT32 UART_FLOW_CONTROL_HARDWARE = 0x1;
inline constexpr UINT32 UART_FLOW_CONTROL_XON_XOFF = 0x2;

// Another vendor node, known by DEVICE_PATH_MESSAGING_SAS. Its own fields start at offset 20, and
// SasAddress at 24.
struct [[gnu::packed]] SAS_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  EFI_GUID Guid;
  UINT32 Reserved;
  UINT64 SasAddress;
  UINT64 Lun;
  UINT16 DeviceTopology;
  UINT16 RelativeTargetPort;
};
static_assert(sizeof(SAS_DEVICE_PATH) == 44);

// Media nodes.

inline constexpr UINT8 MEDIA_HARDDRIVE_DP = 0x01;
// PartitionStart and PartitionSize count logical blocks, not bytes: with 512-byte blocks a start
// of 2048 is 1 MiB into the disk. Partition numbers start at 1, and 0 stands for the whole disk.
struct [[gnu::packed]] HARDDRIVE_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT32 PartitionNumber;
  UINT64 PartitionStart;
  UINT64 PartitionSize;
  // Read according to SignatureType: a GUID fills all 16 bytes, while an MBR signature uses the
  // first 4 and leaves the others zero. Compare the type along with the bytes.
  UINT8 Signature[16];
  UINT8 MBRType;
  UINT8 SignatureType;
};
static_assert(sizeof(HARDDRIVE_DEVICE_PATH) == 42);
inline constexpr UINT8 MBR_TYPE_PCAT = 0x01;
inline constexpr UINT8 MBR_TYPE_EFI_PARTITION_TABLE_HEADER = 0x02;
inline constexpr UINT8 NO_DISK_SIGNATURE = 0x00;
inline constexpr UINT8 SIGNATURE_TYPE_MBR = 0x01;
inline constexpr UINT8 SIGNATURE_TYPE_GUID = 0x02;

inline constexpr UINT8 MEDIA_CDROM_DP = 0x02;
// BootEntry is an index into the disc's El Torito boot catalogue, where 0 is the default entry.
struct [[gnu::packed]] CDROM_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT32 BootEntry;
  UINT64 PartitionStart;
  UINT64 PartitionSize;
};
static_assert(sizeof(CDROM_DEVICE_PATH) == 24);

inline constexpr UINT8 MEDIA_FILEPATH_DP = 0x04;
struct [[gnu::packed]] FILEPATH_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  CHAR16 PathName[1];  // terminated, of any length
};
static_assert(sizeof(FILEPATH_DEVICE_PATH) == 6);
// The offset of the name, 4, and not sizeof, which already counts one character. A name of 5
// characters needs 4 + (5 + 1) * 2 = 16 bytes; starting from sizeof would give 18 and a wrong
// Length.
inline constexpr UINTN SIZE_OF_FILEPATH_DEVICE_PATH = offsetof(FILEPATH_DEVICE_PATH, PathName);

inline constexpr UINT8 MEDIA_PROTOCOL_DP = 0x05;
struct [[gnu::packed]] MEDIA_PROTOCOL_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  EFI_GUID Protocol;
};
static_assert(sizeof(MEDIA_PROTOCOL_DEVICE_PATH) == 20);

inline constexpr UINT8 MEDIA_PIWG_FW_FILE_DP = 0x06;
// Names a file inside a firmware volume, while MEDIA_FW_VOL_DEVICE_PATH names the volume. The two
// have equal layouts, so only SubType tells them apart.
struct [[gnu::packed]] MEDIA_FW_VOL_FILEPATH_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  EFI_GUID FvFileName;
};
static_assert(sizeof(MEDIA_FW_VOL_FILEPATH_DEVICE_PATH) == 20);

inline constexpr UINT8 MEDIA_PIWG_FW_VOL_DP = 0x07;
struct [[gnu::packed]] MEDIA_FW_VOL_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  EFI_GUID FvName;
};
static_assert(sizeof(MEDIA_FW_VOL_DEVICE_PATH) == 20);

inline constexpr UINT8 MEDIA_RELATIVE_OFFSET_RANGE_DP = 0x08;
struct [[gnu::packed]] MEDIA_RELATIVE_OFFSET_RANGE_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT32 Reserved;
  UINT64 StartingOffset;
  UINT64 EndingOffset;
};
static_assert(sizeof(MEDIA_RELATIVE_OFFSET_RANGE_DEVICE_PATH) == 24);

inline constexpr UINT8 MEDIA_RAM_DISK_DP = 0x09;
// TypeGuid holds one of the four GUIDs below, telling whether the memory is presented as a disk or
// a CD and whether it is persistent. Without packing, the size would grow from 38 to 40.
struct [[gnu::packed]] MEDIA_RAM_DISK_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT64 StartingAddr;
  UINT64 EndingAddr;
  EFI_GUID TypeGuid;
  UINT16 Instance;
};
static_assert(sizeof(MEDIA_RAM_DISK_DEVICE_PATH) == 38);
inline constexpr EFI_GUID EFI_VIRTUAL_DISK_GUID = "77ab535a-45fc-624b-5560-f7b281d1f96e"_guid;
inline constexpr EFI_GUID EFI_VIRTUAL_CD_GUID = "3d5abd30-4175-87ce-6d64-d2ade523c4bb"_guid;
inline constexpr EFI_GUID EFI_PERSISTENT_VIRTUAL_DISK_GUID = "5cea02c9-4d07-69d3-269f-4496fbe096f9"_guid;
inline constexpr EFI_GUID EFI_PERSISTENT_VIRTUAL_CD_GUID = "08018188-42cd-bb48-100f-5387d53ded3d"_guid;

// Legacy boot nodes.

inline constexpr UINT8 BBS_BBS_DP = 0x01;
// The text starts at offset 8; sizeof is 9 because it counts one character, so a text of n
// characters needs 8 + n + 1 bytes.
struct [[gnu::packed]] BBS_BBS_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT16 DeviceType;
  UINT16 StatusFlag;
  CHAR8 String[1];  // terminated, of any length
};
static_assert(sizeof(BBS_BBS_DEVICE_PATH) == 9);
inline constexpr UINT16 BBS_TYPE_FLOPPY = 0x01;
inline constexpr UINT16 BBS_TYPE_HARDDRIVE = 0x02;
inline constexpr UINT16 BBS_TYPE_CDROM = 0x03;
inline constexpr UINT16 BBS_TYPE_PCMCIA = 0x04;
inline constexpr UINT16 BBS_TYPE_USB = 0x05;
inline constexpr UINT16 BBS_TYPE_EMBEDDED_NETWORK = 0x06;
inline constexpr UINT16 BBS_TYPE_BEV = 0x80;
inline constexpr UINT16 BBS_TYPE_UNKNOWN = 0xFF;

// Paths and texts that these protocols return are pool memory of the caller.

inline constexpr EFI_GUID EFI_DEVICE_PATH_UTILITIES_PROTOCOL_GUID = "0379be4e-d706-437d-b037-edb82fb772a4"_guid;

struct EFI_DEVICE_PATH_UTILITIES_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_DEVICE_PATH_UTILITIES_PROTOCOL_GUID;

  // Counts the closing end node as well, so the result is the number of bytes to copy. A null path
  // gives 0.
  UINTN(EFIAPI* GetDevicePathSize)(const EFI_DEVICE_PATH_PROTOCOL* path);
  EFI_DEVICE_PATH_PROTOCOL*(EFIAPI* DuplicateDevicePath)(const EFI_DEVICE_PATH_PROTOCOL* path);
  // Builds a new path from both and leaves the inputs alone, so the caller still owns those.
  // Assigning the result over the only pointer to the first would leak it.
  EFI_DEVICE_PATH_PROTOCOL*(EFIAPI* AppendDevicePath)(const EFI_DEVICE_PATH_PROTOCOL* first,
                                                      const EFI_DEVICE_PATH_PROTOCOL* second);
  // Takes a single node without an end node; the copy gets one of its own.
  EFI_DEVICE_PATH_PROTOCOL*(EFIAPI* AppendDeviceNode)(const EFI_DEVICE_PATH_PROTOCOL* path,
                                                      const EFI_DEVICE_PATH_PROTOCOL* node);
  // Adds an alternative path after an instance separator, whereas AppendDevicePath extends the
  // path itself.
  EFI_DEVICE_PATH_PROTOCOL*(EFIAPI* AppendDevicePathInstance)(const EFI_DEVICE_PATH_PROTOCOL* path,
                                                              const EFI_DEVICE_PATH_PROTOCOL* instance);
  // Returns a copy of the next instance and moves *path past it, setting it to null after the last
  // one. Walk with a second pointer, since the original is still needed to free the path, and free
  // each copy.
  EFI_DEVICE_PATH_PROTOCOL*(EFIAPI* GetNextDevicePathInstance)(const EFI_DEVICE_PATH_PROTOCOL** path,
                                                               UINTN* instance_size);
  BOOLEAN(EFIAPI* IsDevicePathMultiInstance)(const EFI_DEVICE_PATH_PROTOCOL* path);
  // Length includes the 4-byte header, so a value below 4 yields null. The caller then fills in
  // what follows the header.
  EFI_DEVICE_PATH_PROTOCOL*(EFIAPI* CreateDeviceNode)(UINT8 type, UINT8 subtype, UINT16 length);
};
static_assert(sizeof(EFI_DEVICE_PATH_UTILITIES_PROTOCOL) == 64);

inline constexpr EFI_GUID EFI_DEVICE_PATH_TO_TEXT_PROTOCOL_GUID = "8b843e20-8132-4852-90cc-551a4e4a7f1c"_guid;

struct EFI_DEVICE_PATH_TO_TEXT_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_DEVICE_PATH_TO_TEXT_PROTOCOL_GUID;

  // With display_only set, the text may be shortened for reading and need not parse back; pass
  // false when it will go to EFI_DEVICE_PATH_FROM_TEXT_PROTOCOL.
  CHAR16*(EFIAPI* ConvertDeviceNodeToText)(const EFI_DEVICE_PATH_PROTOCOL* node, BOOLEAN display_only,
                                           BOOLEAN allow_shortcuts);
  CHAR16*(EFIAPI* ConvertDevicePathToText)(const EFI_DEVICE_PATH_PROTOCOL* path, BOOLEAN display_only,
                                           BOOLEAN allow_shortcuts);
};
static_assert(sizeof(EFI_DEVICE_PATH_TO_TEXT_PROTOCOL) == 16);

inline constexpr EFI_GUID EFI_DEVICE_PATH_FROM_TEXT_PROTOCOL_GUID = "05c99a21-c70f-4ad2-8a5f-35df3343f51e"_guid;

struct EFI_DEVICE_PATH_FROM_TEXT_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_DEVICE_PATH_FROM_TEXT_PROTOCOL_GUID;

  // Parses one node; the function below parses a whole path and closes it with an end node.
  EFI_DEVICE_PATH_PROTOCOL*(EFIAPI* ConvertTextToDeviceNode)(const CHAR16* text);
  EFI_DEVICE_PATH_PROTOCOL*(EFIAPI* ConvertTextToDevicePath)(const CHAR16* text);
};
static_assert(sizeof(EFI_DEVICE_PATH_FROM_TEXT_PROTOCOL) == 16);

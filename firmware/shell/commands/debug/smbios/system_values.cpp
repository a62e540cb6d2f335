// The values of the structures that describe the system: its firmware, boards, enclosure, ports and slots.

#include "shell/commands/debug/messages.h"
#include "shell/commands/debug/smbios/decoders.h"
#include "shell/commands/debug/smbios/table.h"

namespace shell::debug1::smbios {
namespace {

constexpr ValueTextRow kStructureTypes[] = {
    {0x00, "BIOS Information"},
    {0x01, "System Information"},
    {0x02, "Base Board Information"},
    {0x03, "System Enclosure"},
    {0x04, "Processor Information"},
    {0x05, "Memory Controller Information"},
    {0x06, "Memory Module Information"},
    {0x07, "Cache Information"},
    {0x08, "Port Connector Information"},
    {0x09, "System Slots"},
    {0x0A, "On Board Devices Information"},
    {0x0B, "OEM Strings"},
    {0x0C, "System Configuration Options"},
    {0x0D, "BIOS Language Information"},
    {0x0E, "Group Associations"},
    {0x0F, "System Event Log"},
    {0x10, "Physical Memory Array"},
    {0x11, "Memory Device"},
    {0x12, "32-bit Memory Error Information"},
    {0x13, "Memory Array Mapped Address"},
    {0x14, "Memory Device Mapped Address"},
    {0x15, "Built-in Pointing Device"},
    {0x16, "Portable Battery"},
    {0x17, "System Reset"},
    {0x18, "Hardware Security"},
    {0x19, "System Power Controls"},
    {0x1A, "Voltage Probe"},
    {0x1B, "Cooling Device"},
    {0x1C, "Temperature Probe"},
    {0x1D, "Electrical Current Probe"},
    {0x1E, "Out-of-Band Remote Access"},
    {0x1F, "Boot Integrity Services (BIS) Entry Point"},
    {0x20, "System Boot Information"},
    {0x21, "64-bit Memory Error Information"},
    {0x22, "Management Device"},
    {0x23, "Management Device Component"},
    {0x24, "Management Device Threshold Data"},
    {0x25, "Memory Channel"},
    {0x26, "IPMI Device Information"},
    {0x27, "System Power Supply"},
    {0x28, "Additional Information"},
    {0x29, "Onboard Devices Extended Information"},
    {0x2A, "Management Controller Host Interface"},
    {0x7E, "Inactive"},
    {0x7F, "End-of-Table"},
};

constexpr ValueTextRow kBiosCharacteristics[] = {
    {0, "Reserved bit"},
    {1, "Reserved bit"},
    {2, "Unknown bit"},
    {3, "BIOS Characteristics Not Supported"},
    {4, "ISA is supported"},
    {5, "MCA is supported"},
    {6, "EISA is supported"},
    {7, "PCI is supported"},
    {8, "PC card (PCMCIA) is supported"},
    {9, "Plug and Play is supported"},
    {10, "APM is supported"},
    {11, "BIOS is upgradeable (Flash)"},
    {12, "BIOS shadowing is allowed"},
    {13, "VL-VESA is supported"},
    {14, "ESCD support is available"},
    {15, "Boot from CD is supported"},
    {16, "Selectable boot is supported"},
    {17, "BIOS ROM is socketed"},
    {18, "Boot from PC card (PCMCIA) is supported"},
    {19, "EDD specification is supported"},
    {20, "Int 13h - Japanese floppy for NEC 9800 1.2 MB is supported"},
    {21, "Int 13h - Japanese floppy for Toshiba 1.2 MB is supported"},
    {22, "Int 13h - 5.25 inch / 360 KB floppy services are supported"},
    {23, "Int 13h - 5.25 inch / 1.2 MB floppy services are supported"},
    {24, "Int 13h - 3.5 inch / 720 KB floppy services are supported"},
    {25, "Int 13h - 3.5 inch / 2.88 MB floppy services are supported"},
    {26, "Int 5h, print screen service is supported"},
    {27, "Int 9h, 8042 keyboard services are supported"},
    {28, "Int 14h, serial services are supported"},
    {29, "Int 17h, printer services are supported"},
    {30, "Int 10h, CGA/Mono video services are supported"},
    {31, "NEC PC-98"},
};

constexpr ValueTextRow kBiosExtension1[] = {
    {0, "ACPI supported"},         {1, "USB Legacy is supported"},  {2, "AGP is supported"},
    {3, "I2O boot is supported"},  {4, "LS-120 boot is supported"}, {5, "ATAPI ZIP Drive boot is supported"},
    {6, "1394 boot is supported"}, {7, "Smart battery supported"},
};

constexpr ValueTextRow kBiosExtension2[] = {
    {0, "BIOS Boot Specification supported"},
    {1, "Function key-initiated Network Service boot supported"},
    {2, "Enable Targeted Content Distribution"},
    {3, "UEFI Specification is supported"},
    {4, "The SMBIOS table describes a virtual machine"},
};

constexpr ValueTextRow kWakeupTypes[] = {
    {0x00, "Reserved"},   {0x01, "Other"},      {0x02, "Unknown"},      {0x03, "APM Timer"},
    {0x04, "Modem Ring"}, {0x05, "LAN Remote"}, {0x06, "Power Switch"}, {0x07, "PCI PME#"},
};

constexpr ValueTextRow kBoardFeatures[] = {
    {0, "Hosting board"}, {1, "Requires at least one daughter board or auxiliary card"},
    {2, "Removable"},     {3, "Replaceable"},
    {4, "Hot swappable"},
};

constexpr ValueTextRow kBoardTypes[] = {
    {0x01, "Unknown"},
    {0x02, "Other"},
    {0x03, "Server Blade"},
    {0x04, "Connectivity Switch"},
    {0x05, "System Management Module"},
    {0x06, "Processor Module"},
    {0x07, "I/O Module"},
    {0x08, "Memory Module"},
    {0x09, "Daughter board"},
    {0x0A, "Motherboard"},
    {0x0B, "Processor/Memory Module"},
    {0x0C, "Processor/IO Module"},
    {0x0D, "Interconnect board"},
};

constexpr ValueTextRow kChassisTypes[] = {
    {0x01, "Other"},
    {0x02, "Unknown"},
    {0x03, "Desktop"},
    {0x04, "Low Profile Desktop"},
    {0x05, "Pizza Box"},
    {0x06, "Mini Tower"},
    {0x07, "Tower"},
    {0x08, "Portable"},
    {0x09, "Laptop"},
    {0x0A, "Notebook"},
    {0x0B, "Hand Held"},
    {0x0C, "Docking Station"},
    {0x0D, "All in One"},
    {0x0E, "Sub Notebook"},
    {0x0F, "Space-saving"},
    {0x10, "Lunch Box"},
    {0x11, "Main Server Chassis"},
    {0x12, "Expansion Chassis"},
    {0x13, "SubChassis"},
    {0x14, "Bus Expansion Chassis"},
    {0x15, "Peripheral Chassis"},
    {0x16, "RAID Chassis"},
    {0x17, "Rack Mount Chassis"},
    {0x18, "Sealed-case PC"},
    {0x19, "Multi-system chassis"},
    {0x1A, "Compact PCI"},
    {0x1B, "Advanced TCA"},
    {0x1C, "Blade"},
    {0x1D, "Blade Enclosure"},
};

constexpr ValueTextRow kChassisStates[] = {
    {0x01, "Other"},   {0x02, "Unknown"},  {0x03, "Safe"},
    {0x04, "Warning"}, {0x05, "Critical"}, {0x06, "Non-recoverable"},
};

constexpr ValueTextRow kChassisSecurity[] = {
    {0x01, "Other"},
    {0x02, "Unknown"},
    {0x03, "None"},
    {0x04, "External interface locked out"},
    {0x05, "External interface enabled"},
};

constexpr ValueTextRow kConnectorTypes[] = {
    {0x00, "None"},
    {0x01, "Centronics"},
    {0x02, "Mini Centronics"},
    {0x03, "Proprietary"},
    {0x04, "DB-25 pin male"},
    {0x05, "DB-25 pin female"},
    {0x06, "DB-15 pin male"},
    {0x07, "DB-15 pin female"},
    {0x08, "DB-9 pin male"},
    {0x09, "DB-9 pin female"},
    {0x0A, "RJ-11"},
    {0x0B, "RJ-45"},
    {0x0C, "50-pin MiniSCSI"},
    {0x0D, "Mini-DIN"},
    {0x0E, "Micro-DIN"},
    {0x0F, "PS/2"},
    {0x10, "Infrared"},
    {0x11, "HP-HIL"},
    {0x12, "Access Bus (USB)"},
    {0x13, "SSA SCSI"},
    {0x14, "Circular DIN-8 male"},
    {0x15, "Circular DIN-8 female"},
    {0x16, "On Board IDE"},
    {0x17, "On Board Floppy"},
    {0x18, "9-pin Dual Inline (pin 10 cut)"},
    {0x19, "25-pin Dual Inline (pin 26 cut)"},
    {0x1A, "50-pin Dual Inline"},
    {0x1B, "68-pin Dual Inline"},
    {0x1C, "On Board Sound Input from CD-ROM"},
    {0x1D, "Mini-Centronics Type-14"},
    {0x1E, "Mini-Centronics Type-26"},
    {0x1F, "Mini-jack (headphones)"},
    {0x20, "BNC"},
    {0x21, "1394"},
    {0x22, "SAS/SATA Plug Receptacle"},
    {0xA0, "PC-98"},
    {0xA1, "PC-98Hireso"},
    {0xA2, "PC-H98"},
    {0xA3, "PC-98Note"},
    {0xA4, "PC-98Full"},
    {0xFF, "Other"},
};

constexpr ValueTextRow kPortTypes[] = {
    {0x00, "None"},
    {0x01, "Parallel Port XT/AT Compatible"},
    {0x02, "Parallel Port PS/2"},
    {0x03, "Parallel Port ECP"},
    {0x04, "Parallel Port EPP"},
    {0x05, "Parallel Port ECP/EPP"},
    {0x06, "Serial Port XT/AT Compatible"},
    {0x07, "Serial Port 16450 Compatible"},
    {0x08, "Serial Port 16550 Compatible"},
    {0x09, "Serial Port 16550A Compatible"},
    {0x0A, "SCSI Port"},
    {0x0B, "MIDI Port"},
    {0x0C, "Joy Stick Port"},
    {0x0D, "Keyboard Port"},
    {0x0E, "Mouse Port"},
    {0x0F, "SSA SCSI"},
    {0x10, "USB"},
    {0x11, "FireWire (IEEE P1394)"},
    {0x12, "PCMCIA Type I"},
    {0x13, "PCMCIA Type II"},
    {0x14, "PCMCIA Type III"},
    {0x15, "Cardbus"},
    {0x16, "Access Bus Port"},
    {0x17, "SCSI II"},
    {0x18, "SCSI Wide"},
    {0x19, "PC-98"},
    {0x1A, "PC-98-Hireso"},
    {0x1B, "PC-H98"},
    {0x1C, "Video Port"},
    {0x1D, "Audio Port"},
    {0x1E, "Modem Port"},
    {0x1F, "Network Port"},
    {0x20, "SATA"},
    {0x21, "SAS"},
    {0xA0, "8251 Compatible"},
    {0xA1, "8251 FIFO Compatible"},
    {0xFF, "Other"},
};

constexpr ValueTextRow kSlotTypes[] = {
    {0x01, "Other"},
    {0x02, "Unknown"},
    {0x03, "ISA"},
    {0x04, "MCA"},
    {0x05, "EISA"},
    {0x06, "PCI"},
    {0x07, "PC Card (PCMCIA)"},
    {0x08, "VL-VESA"},
    {0x09, "Proprietary"},
    {0x0A, "Processor Card Slot"},
    {0x0B, "Proprietary Memory Card Slot"},
    {0x0C, "I/O Riser Card Slot"},
    {0x0D, "NuBus"},
    {0x0E, "PCI - 66MHz Capable"},
    {0x0F, "AGP"},
    {0x10, "AGP 2X"},
    {0x11, "AGP 4X"},
    {0x12, "PCI-X"},
    {0xA0, "PC-98/C20"},
    {0xA1, "PC-98/C24"},
    {0xA2, "PC-98/E"},
    {0xA3, "PC-98/Local Bus"},
    {0xA4, "PC-98/Card"},
    {0xA5, "PCI Express"},
    {0xA6, "PCI Express x1"},
    {0xA7, "PCI Express x2"},
    {0xA8, "PCI Express x4"},
    {0xA9, "PCI Express x8"},
    {0xAA, "PCI Express x16"},
    {0xAB, "PCI Express Gen 2"},
    {0xAC, "PCI Express Gen 2 x1"},
    {0xAD, "PCI Express Gen 2 x2"},
    {0xAE, "PCI Express Gen 2 x4"},
    {0xAF, "PCI Express Gen 2 x8"},
    {0xB0, "PCI Express Gen 2 x16"},
    {0xB1, "PCI Express Gen 3"},
    {0xB2, "PCI Express Gen 3 x1"},
    {0xB3, "PCI Express Gen 3 x2"},
    {0xB4, "PCI Express Gen 3 x4"},
    {0xB5, "PCI Express Gen 3 x8"},
    {0xB6, "PCI Express Gen 3 x16"},
};

constexpr ValueTextRow kSlotWidths[] = {
    {0x01, "Other"},    {0x02, "Unknown"},    {0x03, "8 bit"},      {0x04, "16 bit"},     {0x05, "32 bit"},
    {0x06, "64 bit"},   {0x07, "128 bit"},    {0x08, "1x or x1"},   {0x09, "2x or x2"},   {0x0A, "4x or x4"},
    {0x0B, "8x or x8"}, {0x0C, "12x or x12"}, {0x0D, "16x or x16"}, {0x0E, "32x or x32"},
};

constexpr ValueTextRow kSlotUsages[] = {
    {0x01, "Other"},
    {0x02, "Unknown"},
    {0x03, "Available"},
    {0x04, "In use"},
};

constexpr ValueTextRow kSlotLengths[] = {
    {0x01, "Other"},
    {0x02, "Unknown"},
    {0x03, "Short Length"},
    {0x04, "Long Length"},
};

constexpr ValueTextRow kSlotCharacteristics1[] = {
    {0, "Characteristics unknown"},
    {1, "Provides 5.0 volts"},
    {2, "Provides 3.3 volts"},
    {3, "Slot's opening is shared with another slot"},
    {4, "PC Card slot supports PC Card-16"},
    {5, "PC Card slot supports CardBus"},
    {6, "PC Card slot supports Zoom Video"},
    {7, "PC Card slot supports Modem Ring Resume"},
};

constexpr ValueTextRow kSlotCharacteristics2[] = {
    {0, "PCI slot supports Power Management Event (PME#) signal"},
    {1, "Slot supports hot-plug devices"},
    {2, "PCI slot supports SMBus signal"},
};

constexpr ValueTextRow kOnboardDevices[] = {
    {0x01, "Other"},           {0x02, "Unknown"},        {0x03, "Video"}, {0x04, "SCSI Controller"},
    {0x05, "Ethernet"},        {0x06, "Token Ring"},     {0x07, "Sound"}, {0x08, "PATA Controller"},
    {0x09, "SATA Controller"}, {0x0A, "SAS Controller"},
};

constexpr Clause kBootStatuses[] = {
    {7,
     0,
     {msg::kSmbiosBootNoErrors, msg::kSmbiosBootNoMedia, msg::kSmbiosBootLoadFailed,
      msg::kSmbiosBootFirmwareFoundFailure, msg::kSmbiosBootSystemFoundFailure, msg::kSmbiosBootUserRequested,
      msg::kSmbiosBootSecurityViolation, msg::kSmbiosBootRequestedImage, msg::kSmbiosBootWatchdog,
      msg::kSmbiosBootReserved}}};

// A line for each bit that is set.
void PrintBitLines(ValueTexts rows, UINT32 bits) {
  for (const ValueTextRow& row : rows) {
    if ((bits >> row.Key & 1) != 0) ShellLibPrint(u"%a\r\n", row.Text);
  }
}

void ExplainBiosCharacteristics(const Printer& out, UINT32 bits) {
  PrintBitLines(kBiosCharacteristics, bits);
  out.Print(msg::kSmbiosBiosVendorBits);
  out.Print(msg::kSmbiosSystemVendorBits);
}

void ExplainBiosExtension1(const Printer& /*out*/, UINT32 bits) { PrintBitLines(kBiosExtension1, bits); }

void ExplainBiosExtension2(const Printer& out, UINT32 bits) {
  size_t defined = 2;
  if (out.version >= Version(2, 4)) defined = 3;
  if (out.version >= Version(2, 7)) defined = 5;
  PrintBitLines(ValueTexts(kBiosExtension2).first(defined), bits);
  out.Print(msg::kSmbiosFutureBits, defined);
}

void ExplainChassisType(const Printer& out, UINT32 value) {
  PrintValueText(kChassisTypes, BitsOf(value, 6, 0));
  if (BitsOf(value, 7, 7) != 0) out.Print(msg::kSmbiosChassisLockPresent);
}

void ExplainBootStatus(const Printer& out, UINT32 status) {
  constexpr UINT32 kFirstOfVendor = 128, kFirstOfProduct = 192;
  if (status < kFirstOfVendor) return PrintClauses(out, kBootStatuses, status);
  out.Print(status < kFirstOfProduct ? msg::kSmbiosBootVendorSpecific : msg::kSmbiosBootProductSpecific);
}

// Conventional PCI, AGP, PCI-X or Express.
bool IsPciSlot(UINT32 type) { return type == 0x06 || (type >= 0x0E && type <= 0x12) || (type >= 0xA5 && type <= 0xB6); }

}  // namespace

void PrintSlotId(const Printer& out, UINT32 id, UINT32 slot_type) {
  constexpr UINT32 kMca = 4, kEisa = 5, kPcCard = 7, kLastLogicalSlot = 15;
  kPrintSlotType(out, slot_type);
  if (!out.Begin(msg::kSmbiosSlotId, id)) return;
  if (slot_type == kMca || slot_type == kEisa) {
    out.Print(slot_type == kMca ? msg::kSmbiosMcaSlotNumber : msg::kSmbiosEisaSlotNumber);
    out.Print(id >= 1 && id <= kLastLogicalSlot ? msg::kSmbiosNumber : msg::kSmbiosBadSlotNumber, id);
  } else if (slot_type == kPcCard) {
    out.Print(msg::kSmbiosAdapterNumber, id);
  } else {
    out.Print(IsPciSlot(slot_type) ? msg::kSmbiosPciSlotNumber : msg::kSmbiosUndefinedSlotId, id);
  }
}

constexpr Decoder kPrintStructureType = {.title = msg::kSmbiosStructureType, .values = kStructureTypes};
constexpr Decoder kPrintBiosCharacteristics = {.title = msg::kSmbiosBiosCharacteristics,
                                               .explain = ExplainBiosCharacteristics};
constexpr Decoder kPrintBiosCharacteristicsExt1 = {.title = msg::kSmbiosBiosCharacteristicsExt1,
                                                   .explain = ExplainBiosExtension1};
constexpr Decoder kPrintBiosCharacteristicsExt2 = {.title = msg::kSmbiosBiosCharacteristicsExt2,
                                                   .explain = ExplainBiosExtension2};
constexpr Decoder kPrintSystemWakeupType = {.title = msg::kSmbiosSystemWakeupType, .values = kWakeupTypes};
constexpr Decoder kPrintBaseBoardFeatureFlags = {.title = msg::kSmbiosBaseBoardFeatureFlags, .bits = kBoardFeatures};
constexpr Decoder kPrintBaseBoardType = {.title = msg::kSmbiosBaseBoardType, .values = kBoardTypes};
constexpr Decoder kPrintChassisType = {.title = msg::kSmbiosChassisType, .explain = ExplainChassisType};
constexpr Decoder kPrintChassisState = {.title = msg::kSmbiosChassisState, .values = kChassisStates};
constexpr Decoder kPrintChassisSecurityStatus = {.title = msg::kSmbiosChassisSecurityStatus,
                                                 .values = kChassisSecurity};
constexpr Decoder kPrintPortConnectorType = {.title = msg::kSmbiosPortConnectorType, .values = kConnectorTypes};
constexpr Decoder kPrintPortType = {.title = msg::kSmbiosPortType, .values = kPortTypes};
constexpr Decoder kPrintSlotType = {.title = msg::kSmbiosSlotType, .values = kSlotTypes};
constexpr Decoder kPrintSlotDataBusWidth = {.title = msg::kSmbiosSlotDataBusWidth, .values = kSlotWidths};
constexpr Decoder kPrintSlotCurrentUsage = {.title = msg::kSmbiosSlotCurrentUsage, .values = kSlotUsages};
constexpr Decoder kPrintSlotLength = {.title = msg::kSmbiosSlotLength, .values = kSlotLengths};
constexpr Decoder kPrintSlotCharacteristics1 = {.title = msg::kSmbiosSlotCharacteristics1,
                                                .bits = kSlotCharacteristics1};
constexpr Decoder kPrintSlotCharacteristics2 = {.title = msg::kSmbiosSlotCharacteristics2,
                                                .bits = kSlotCharacteristics2};
constexpr Decoder kPrintOnboardDeviceType = {
    .title = msg::kSmbiosOnboardDeviceType, .values = kOnboardDevices, .high = 6};
constexpr Decoder kPrintBootStatus = {.title = msg::kSmbiosBootStatus, .explain = ExplainBootStatus};

}  // namespace shell::debug1::smbios

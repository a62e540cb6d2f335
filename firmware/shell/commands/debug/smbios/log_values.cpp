// The values of the system event log and its records.

#include "shell/commands/debug/messages.h"
#include "shell/commands/debug/smbios/decoders.h"

namespace shell::debug1::smbios {
namespace {

// Rows hold one value or an inclusive range, and together they cover the whole byte: 0x42 falls in
// the row 0x18 to 0x7F, 0xFE in the vendor range, and 0xFF has a row to itself. Like the other
// tables in this unnamed namespace, it reaches a printer only through a Decoder at the end, which
// pairs a title with a table, or with an Explain function where a value mixes flags, numbers and
// ranges.
constexpr ValueTextRow kEventTypes[] = {
    {0x00, "Reserved"},
    {0x01, "Single-bit ECC memory error"},
    {0x02, "Multi-bit ECC memory error"},
    {0x03, "Parity memory error"},
    {0x04, "Bus time-out"},
    {0x05, "I/O Channel Check"},
    {0x06, "Software NMI"},
    {0x07, "POST Memory Resize"},
    {0x08, "POST Error"},
    {0x09, "PCI Parity Error"},
    {0x0A, "PCI System Error"},
    {0x0B, "CPU Failure"},
    {0x0C, "EISA FailSafe Timer time-out"},
    {0x0D, "Correctable memory log disabled"},
    {0x0E, "Logging disabled for a specific Event Type"},
    {0x0F, "Reserved"},
    {0x10, "System Limit Exceeded"},
    {0x11, "Asynchronous hardware timer expired and issued a system reset"},
    {0x12, "System configuration information"},
    {0x13, "Hard-disk information"},
    {0x14, "System reconfigured"},
    {0x15, "Uncorrectable CPU-complex error"},
    {0x16, "Log Area Reset/Cleared"},
    {0x17, "System boot"},
    {0x18, 0x7F, "Unused, available for assignment"},
    {0x80, 0xFE, "Available for system- and OEM-specific assignments"},
    {0xFF, "End-of-log"},
};

// The format tells how an event's variable data is to be read: 0x04 goes with the two POST dwords
// decoded by the next two tables, 0x05 with the dword that ExplainManagementType takes apart.
constexpr ValueTextRow kDataFormats[] = {
    {0x00, "None"},
    {0x01, "Handle"},
    {0x02, "Multiple-Event"},
    {0x03, "Multiple-Event Handle"},
    {0x04, "POST Results Bitmap"},
    {0x05, "System Management Type"},
    {0x06, "Multiple-Event System Management Type"},
    {0x07, 0x7F, "Unused"},
    {0x80, 0xFF, "OEM assigned"},
};

// The numbers are bit positions, not values, because the table is handed over as `.bits`. A dword
// of 0x01000020 has bits 5 and 24 set, so it stands for the CMOS checksum error and for a valid
// second dword. Reserved bits have rows too, so the table is complete from 0 to 31.
constexpr ValueTextRow kFirstPostResults[] = {
    {0, "Channel 2 Timer error"},
    {1, "Master PIC (8259 #1) error"},
    {2, "Slave PIC (8259 #2) error"},
    {3, "CMOS Battery Failure"},
    {4, "CMOS System Options Not Set"},
    {5, "CMOS Checksum Error"},
    {6, "CMOS Configuration Error"},
    {7, "Mouse and Keyboard Swapped"},
    {8, "Keyboard Locked"},
    {9, "Keyboard Not Functional"},
    {10, "Keyboard Controller Not Functional"},
    {11, "CMOS Memory Size Different"},
    {12, "Memory Decreased in Size"},
    {13, "Cache Memory Error"},
    {14, "Floppy Drive 0 Error"},
    {15, "Floppy Drive 1 Error"},
    {16, "Floppy Controller Failure"},
    {17, "Number of ATA Drives Reduced Error"},
    {18, "CMOS Time Not Set"},
    {19, "DDC Monitor Configuration Change"},
    {20, "Reserved, set to 0"},
    {21, "Reserved, set to 0"},
    {22, "Reserved, set to 0"},
    {23, "Reserved, set to 0"},
    {24, "Second DWORD has valid data"},
    {25, "Reserved, set to 0"},
    {26, "Reserved, set to 0"},
    {27, "Reserved, set to 0"},
    {28, "Normally 0, available for OEM assignment"},
    {29, "Normally 0, available for OEM assignment"},
    {30, "Normally 0, available for OEM assignment"},
    {31, "Normally 0, available for OEM assignment"},
};

// Positions start again at 0 for the second dword. Bit 7 is a PCI memory conflict here but swapped
// mouse and keyboard in the first table, so the two must not be exchanged.
constexpr ValueTextRow kSecondPostResults[] = {
    {0, "Normally 0, available for OEM assignment"},
    {1, "Normally 0, available for OEM assignment"},
    {2, "Normally 0, available for OEM assignment"},
    {3, "Normally 0, available for OEM assignment"},
    {4, "Normally 0, available for OEM assignment"},
    {5, "Normally 0, available for OEM assignment"},
    {6, "Normally 0, available for OEM assignment"},
    {7, "PCI Memory Conflict"},
    {8, "PCI I/O Conflict"},
    {9, "PCI IRQ Conflict"},
    {10, "PNP Memory Conflict"},
    {11, "PNP 32 bit Memory Conflict"},
    {12, "PNP I/O Conflict"},
    {13, "PNP IRQ Conflict"},
    {14, "PNP DMA Conflict"},
    {15, "Bad PNP Serial ID Checksum"},
    {16, "Bad PNP Resource Data Checksum"},
    {17, "Static Resource Conflict"},
    {18, "NVRAM Checksum Error, NVRAM Cleared"},
    {19, "System Board Device Resource Conflict"},
    {20, "Primary Output Device Not Found"},
    {21, "Primary Input Device Not Found"},
    {22, "Primary Boot Device Not Found"},
    {23, "NVRAM Cleared By Jumper"},
    {24, "NVRAM Data Invalid, NVRAM Cleared"},
    {25, "FDC Resource Conflict"},
    {26, "Primary ATA Controller Resource Conflict"},
    {27, "Secondary ATA Controller Resource Conflict"},
    {28, "Parallel Port Resource Conflict"},
    {29, "Serial Port 1 Resource Conflict"},
    {30, "Serial Port 2 Resource Conflict"},
    {31, "Audio Resource Conflict"},
};

// Keep the rows in ascending order: ExplainManagementType takes the end of the last row, now 0x30,
// as the highest value that is looked up here. A higher type added at the end moves that limit by
// itself.
constexpr ValueTextRow kManagementTypes[] = {
    {0x01, "+2.5V Out of range, #2"},
    {0x02, "+3.3V Out of range"},
    {0x03, "+5V Out of range"},
    {0x04, "-5V Out of range"},
    {0x05, "+12V Out of range"},
    {0x06, "-12V Out of range"},
    {0x07, 0x0F, "Reserved for future out-of-range voltage levels"},
    {0x10, "System board temperature out of range"},
    {0x11, "Processor #1 temperature out of range"},
    {0x12, "Processor #2 temperature out of range"},
    {0x13, "Processor #3 temperature out of range"},
    {0x14, "Processor #4 temperature out of range"},
    {0x15, 0x1F, "Reserved for future out-of-range temperatures"},
    {0x20, 0x27, "Fan n (n = 0 to 7) Out of range"},
    {0x28, 0x2F, "Reserved for future assignment"},
    {0x30, "Chassis secure switch activated"},
};

// From here on a byte's values are the vendor's.
constexpr UINT32 kFirstOfVendor = 0x80;

// One clause over bits 7 to 0, so the whole byte picks the message by its position: 0 is the
// one-index-port method, 3 the memory-mapped one. Inserting a message in the middle would shift
// the meaning of those behind it.
constexpr Clause kAccessMethods[] = {
    {7,
     0,
     {msg::kSmbiosLogOneIndexPort, msg::kSmbiosLogTwoIndexPorts, msg::kSmbiosLogWideIndexPort,
      msg::kSmbiosLogMemoryMapped, msg::kSmbiosLogNonVolatileData, msg::kSmbiosFutureAssignment}}};
constexpr Clause kHeaderFormats[] = {
    {7, 0, {msg::kSmbiosLogNoHeader, msg::kSmbiosLogType1Header, msg::kSmbiosLogFutureHeader}}};
// Two independent flags, each with a message for set and one for clear, so both states are
// reported for every status.
constexpr Clause kStatus[] = {IfSet(0, msg::kSmbiosLogAreaValid, msg::kSmbiosLogAreaNotValid),
                              IfSet(1, msg::kSmbiosLogAreaFull, msg::kSmbiosLogAreaNotFull)};

void ExplainAccessMethod(const Printer& out, UINT32 method) {
  // Vendor values must leave before the clause is consulted, since its messages describe the
  // standard methods only.
  if (method >= kFirstOfVendor) return out.Print(msg::kSmbiosLogVendorAccess);
  PrintClauses(out, kAccessMethods, method);
}

// For a status of 0x05 this reports a valid area that is not full, and then the reserved bits as
// 0x04.
void ExplainStatus(const Printer& out, UINT32 status) {
  constexpr UINT32 kReservedBits = 0xFC;
  PrintClauses(out, kStatus, status);
  // The reserved bits are passed in place, not shifted down, so the printed number can be compared
  // directly with the raw status.
  if ((status & kReservedBits) != 0) out.Print(msg::kSmbiosLogReservedBits, status & kReservedBits);
}

void ExplainHeaderFormat(const Printer& out, UINT32 format) {
  if (format >= kFirstOfVendor) return out.Print(msg::kSmbiosLogVendorHeader);
  PrintClauses(out, kHeaderFormats, format);
}

void ExplainRecordLength(const Printer& out, UINT32 length) {
  // The length shares its byte with a flag in bit 7, which has to be masked off first: 0x90 holds
  // a length of 16, not 144. The largest length is therefore 127.
  out.Print(msg::kSmbiosNumber, BitsOf(length, 6, 0));
  out.Print(BitsOf(length, 7, 7) != 0 ? msg::kSmbiosRecordRead : msg::kSmbiosRecordUnread);
}

// Tests the dword from its special upper half down to the plain table. 0x00010023 is a probe event
// for handle 0x23, 0x02 is looked up as a 3.3V fault, and 0x31 lies past the table and is reported
// as reserved.
void ExplainManagementType(const Printer& out, UINT32 type) {
  // The lower word of a probe's event is the probe's handle.
  constexpr UINT32 kProbeEvent = 1;
  if (BitsOf(type, 31, 31) != 0) return out.Print(msg::kSmbiosOemAssigned);
  // This has to come before the range check below: any probe event is at least 0x00010000, far
  // beyond the last row, and would otherwise be called reserved.
  if (BitsOf(type, 31, 16) == kProbeEvent) return out.Print(msg::kSmbiosProbeOutOfRange);
  if (type > ValueTexts(kManagementTypes).back().Last) return out.Print(msg::kSmbiosReservedForFutureAssignmentVia);
  PrintValueText(kManagementTypes, type);
}

}  // namespace

// Decoded() in layouts.h keeps the address of its decoder, so these must stay objects with static
// storage rather than temporaries.
constexpr Decoder kPrintLogAccessMethod = {.title = msg::kSmbiosLogAccessMethod, .explain = ExplainAccessMethod};
constexpr Decoder kPrintLogStatus = {.title = msg::kSmbiosLogStatus, .explain = ExplainStatus};
constexpr Decoder kPrintLogHeaderFormat = {.title = msg::kSmbiosLogHeaderFormat, .explain = ExplainHeaderFormat};
constexpr Decoder kPrintLogRecordLength = {.title = msg::kSmbiosLogRecordLength, .explain = ExplainRecordLength};
// `.values` matches the whole number against the rows.
constexpr Decoder kPrintEventLogType = {.title = msg::kSmbiosEventLogType, .values = kEventTypes};
constexpr Decoder kPrintEventLogDataFormat = {.title = msg::kSmbiosEventLogDataFormat, .values = kDataFormats};
// `.bits` reads the row numbers as bit positions. With `.values` instead, a dword of 8 would be
// shown as a locked keyboard, although it means bit 3, the CMOS battery.
constexpr Decoder kPrintPostResultsFirst = {.title = msg::kSmbiosPostResultsFirst, .bits = kFirstPostResults};
constexpr Decoder kPrintPostResultsSecond = {.title = msg::kSmbiosPostResultsSecond, .bits = kSecondPostResults};
constexpr Decoder kPrintSystemManagementType = {.title = msg::kSmbiosSystemManagementType,
                                                .explain = ExplainManagementType};

}  // namespace shell::debug1::smbios

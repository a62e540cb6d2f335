// The values of the structures for built-in devices: pointers, batteries, probes, power and management.

#include "shell/commands/debug/messages.h"
#include "shell/commands/debug/smbios/decoders.h"

namespace shell::debug1::smbios {
namespace {

// The keys start at 1, so LookupValueText returns null for 0.
constexpr ValueTextRow kPointerTypes[] = {
    {0x01, "Other"},       {0x02, "Unknown"},     {0x03, "Mouse"},     {0x04, "Track Ball"},
    {0x05, "Track Point"}, {0x06, "Glide Point"}, {0x07, "Touch Pad"},
};

// The keys jump from 0x08 to 0xA0. Rows are matched by key and not by position, so the gap needs
// no filler, and a value such as 0x50 finds no row.
constexpr ValueTextRow kPointerInterfaces[] = {
    {0x01, "Other"},
    {0x02, "Unknown"},
    {0x03, "Serial"},
    {0x04, "PS/2"},
    {0x05, "Infrared"},
    {0x06, "HP-HIL"},
    {0x07, "Bus mouse"},
    {0x08, "ADB (Apple Desktop Bus)"},
    {0xA0, "Bus mouse DB-9"},
    {0xA1, "Bus mouse micro-DIN"},
    {0xA2, "USB"},
};

constexpr ValueTextRow kChemistries[] = {
    {0x01, "Other"},
    {0x02, "Unknown"},
    {0x03, "Lead Acid"},
    {0x04, "Nickel Cadmium"},
    {0x05, "Nickel metal hydride"},
    {0x06, "Lithium-ion"},
    {0x07, "Zinc air"},
    {0x08, "Lithium Polymer"},
};

// Shared by the four status decoders that StatusPart builds. Only three bits reach this table, so
// the value is 0 to 7, and neither 0 nor 7 has a row.
constexpr ValueTextRow kProbeStatuses[] = {
    {0x01, "Other"},        {0x02, "Unknown"},  {0x03, "OK"},
    {0x04, "Non-critical"}, {0x05, "Critical"}, {0x06, "Non-recoverable"},
};

constexpr ValueTextRow kProbeLocations[] = {
    {0x01, "Other"},       {0x02, "Unknown"},        {0x03, "Processor"},
    {0x04, "Disk"},        {0x05, "Peripheral Bay"}, {0x06, "System Management Module"},
    {0x07, "Motherboard"}, {0x08, "Memory Module"},  {0x09, "Processor Module"},
    {0x0A, "Power Unit"},  {0x0B, "Add-in Card"},
};

// The keys are hexadecimal and skip from 0x09 to 0x10, which is 16. The largest, 0x11, still fits
// the five bits that KindPart keeps; a key above 0x1F could never match.
constexpr ValueTextRow kCoolingTypes[] = {
    {0x01, "Other"},
    {0x02, "Unknown"},
    {0x03, "Fan"},
    {0x04, "Centrifugal Blower"},
    {0x05, "Chip Fan"},
    {0x06, "Cabinet Fan"},
    {0x07, "Power Supply Fan"},
    {0x08, "Heat Pipe"},
    {0x09, "Integrated Refrigeration"},
    {0x10, "Active Cooling"},
    {0x11, "Passive Cooling"},
};

constexpr ValueTextRow kManagementDevices[] = {
    {0x01, "Other"},
    {0x02, "Unknown"},
    {0x03, "National Semiconductor LM75"},
    {0x04, "National Semiconductor LM78"},
    {0x05, "National Semiconductor LM79"},
    {0x06, "National Semiconductor LM80"},
    {0x07, "National Semiconductor LM81"},
    {0x08, "Analog Devices ADM9240"},
    {0x09, "Dallas Semiconductor DS1780"},
    {0x0A, "Maxim 1617"},
    {0x0B, "Genesys GL518SM"},
    {0x0C, "Winbond W83781D"},
    {0x0D, "Holtek HT82H791"},
};

constexpr ValueTextRow kAddressTypes[] = {
    {0x01, "Other"}, {0x02, "Unknown"}, {0x03, "I/O Port"}, {0x04, "Memory"}, {0x05, "SM Bus"},
};

// Here 0 has a row, and the last row spans 0x04 to 0xFF, so no value of the byte is left without a
// text.
constexpr ValueTextRow kBmcInterfaces[] = {
    {0x00, "Unknown"},
    {0x01, "KCS: Keyboard Controller Style"},
    {0x02, "SMIC: Server Management Interface Chip"},
    {0x03, "BT: Block Transfer"},
    {0x04, 0xFF, "Reserved for future assignment"},
};

// A Label has one message for either state of bit 0, so it prints as a heading for the clause
// after it; the order of the rows matters. The value 0x33 gives no line for bits 7 to 6, which are
// 0, then a watchdog, system utilities for the limit (bits 4 to 3 are 2), the operating system for
// the boot option (bits 2 to 1 are 1), and reset enabled.
constexpr Clause kResetCapabilities[] = {
    {7, 6, {0, msg::kSmbiosResetReservedBits}},
    IfSet(5, msg::kSmbiosHasWatchdog, msg::kSmbiosHasNoWatchdog),
    Label(msg::kSmbiosBootOptionOnLimit),
    {4,
     3,
     {msg::kSmbiosReserved, msg::kSmbiosOperatingSystem, msg::kSmbiosSystemUtilities, msg::kSmbiosNoRebootOnLimit}},
    Label(msg::kSmbiosBootOption),
    {2, 1, {msg::kSmbiosReserved, msg::kSmbiosOperatingSystem, msg::kSmbiosSystemUtilities, msg::kSmbiosDoNotReboot}},
    IfSet(0, msg::kSmbiosResetEnabled, msg::kSmbiosResetDisabled),
};

// Meant for two bits: their four values match the four messages one to one. With more bits, the
// values above 3 would share the last message.
constexpr Clause SecurityStatus(UINT8 high, UINT8 low) {
  return {high, low, {msg::kSmbiosDisabled, msg::kSmbiosEnabled, msg::kSmbiosNotImplemented, msg::kSmbiosUnknown}};
}

// Each label must stay in front of its own pair of bits. The value 0x1B reads, from the top:
// disabled, enabled, not implemented, unknown.
constexpr Clause kHardwareSecurity[] = {
    Label(msg::kSmbiosPowerOnPasswordStatus),       SecurityStatus(7, 6),
    Label(msg::kSmbiosKeyboardPasswordStatus),      SecurityStatus(5, 4),
    Label(msg::kSmbiosAdministratorPasswordStatus), SecurityStatus(3, 2),
    Label(msg::kSmbiosFrontPanelResetStatus),       SecurityStatus(1, 0),
};

// Bits 7 to 2 print nothing while they are all clear, and one message for any other value. So 0x05
// gives the reserved message, outbound disabled and inbound enabled.
constexpr Clause kRemoteConnections[] = {
    {7, 2, {0, msg::kSmbiosConnectionsReservedBits}},
    IfSet(1, msg::kSmbiosOutboundConnectionEnabled, msg::kSmbiosOutboundConnectionDisabled),
    IfSet(0, msg::kSmbiosInboundConnectionEnabled, msg::kSmbiosInboundConnectionDisabled),
};

// The type clause has ten messages, which is all that Clause::kMostMessages allows; its last one
// also stands for 10 to 15. The value 0x11A2 reads: no reserved bits, type 4 (switching), status 3
// (OK), range switching 4 (automatic), plugged, present, not hot replaceable.
constexpr Clause kPowerSupply[] = {
    {15, 14, {0, msg::kSmbiosSupplyReservedBits}},
    Label(msg::kSmbiosSupplyType),
    {13,
     10,
     {msg::kSmbiosSupplyReservedType, msg::kSmbiosOther, msg::kSmbiosUnknown, msg::kSmbiosSupplyLinear,
      msg::kSmbiosSupplySwitching, msg::kSmbiosSupplyBattery, msg::kSmbiosSupplyUps, msg::kSmbiosSupplyConverter,
      msg::kSmbiosSupplyRegulator, msg::kSmbiosSupplyReservedType}},
    Label(msg::kSmbiosSupplyStatus),
    {9,
     7,
     {msg::kSmbiosSupplyUndefined, msg::kSmbiosOther, msg::kSmbiosUnknown, msg::kSmbiosSupplyOk,
      msg::kSmbiosSupplyNonCritical, msg::kSmbiosSupplyCritical, msg::kSmbiosSupplyUndefined}},
    Label(msg::kSmbiosRangeSwitching),
    {6,
     3,
     {msg::kSmbiosRangeReserved, msg::kSmbiosOther, msg::kSmbiosUnknown, msg::kSmbiosRangeManual,
      msg::kSmbiosRangeAutomatic, msg::kSmbiosRangeWide, msg::kSmbiosRangeNotApplicable, msg::kSmbiosRangeReserved}},
    IfSet(2, msg::kSmbiosSupplyUnplugged, msg::kSmbiosSupplyPlugged),
    IfSet(1, msg::kSmbiosSupplyPresent, msg::kSmbiosSupplyAbsent),
    IfSet(0, msg::kSmbiosSupplyHotReplaceable, msg::kSmbiosSupplyNotHotReplaceable),
};

// Unpacks a 16-bit date: day in bits 4 to 0, month in 8 to 5, years since 1980 in 15 to 9. For
// 0x586F that is day 15, month 3 and 44 + 1980 = 2024. Seven bits of year reach 2107.
void ExplainSbdsDate(const Printer& out, UINT32 date) {
  constexpr UINT32 kFirstYear = 1980;
  out.Print(msg::kSmbiosSbdsDate, BitsOf(date, 4, 0), BitsOf(date, 8, 5), BitsOf(date, 15, 9) + kFirstYear);
}

// One byte holds a status and a location or type.
constexpr Decoder StatusPart(EFI_STRING_ID title) {
  // The top three bits of the byte; KindPart takes the other five, so two decoders can be run on
  // the same field.
  return {.title = title, .values = kProbeStatuses, .high = 7, .low = 5};
}
// `low` keeps its default of 0. `kinds` is a view, so it must refer to a table with static
// storage, as the ones above do.
constexpr Decoder KindPart(EFI_STRING_ID title, ValueTexts kinds) {
  return {.title = title, .values = kinds, .high = 4};
}

}  // namespace

// A constexpr object has internal linkage unless it was declared extern before. The declarations
// in decoders.h provide that, so a decoder added here must be listed there too, or other files
// cannot link to it.
constexpr Decoder kPrintPointingDeviceType = {.title = msg::kSmbiosPointingDeviceType, .values = kPointerTypes};
constexpr Decoder kPrintPointingDeviceInterface = {.title = msg::kSmbiosPointingDeviceInterface,
                                                   .values = kPointerInterfaces};
constexpr Decoder kPrintBatteryChemistry = {.title = msg::kSmbiosBatteryChemistry, .values = kChemistries};
// Uses `explain`, since a date is computed and has no table of texts.
constexpr Decoder kPrintSbdsManufactureDate = {.title = msg::kSmbiosSbdsManufactureDate, .explain = ExplainSbdsDate};
constexpr Decoder kPrintResetCapabilities = {.title = msg::kSmbiosResetCapabilities, .clauses = kResetCapabilities};
constexpr Decoder kPrintHardwareSecurity = {.title = msg::kSmbiosHardwareSecurity, .clauses = kHardwareSecurity};
constexpr Decoder kPrintVoltageProbeStatus = StatusPart(msg::kSmbiosVoltageProbeStatus);
constexpr Decoder kPrintVoltageProbeLocation = KindPart(msg::kSmbiosVoltageProbeLocation, kProbeLocations);
constexpr Decoder kPrintCoolingDeviceStatus = StatusPart(msg::kSmbiosCoolingDeviceStatus);
// For the byte 0x70, the status decoder sees 0x70 >> 5 = 3, "OK", and this one sees 0x10, "Active
// Cooling".
constexpr Decoder kPrintCoolingDeviceType = KindPart(msg::kSmbiosCoolingDeviceType, kCoolingTypes);
constexpr Decoder kPrintTemperatureProbeStatus = StatusPart(msg::kSmbiosTemperatureProbeStatus);
constexpr Decoder kPrintTemperatureProbeLocation = kPrintVoltageProbeLocation;
constexpr Decoder kPrintCurrentProbeStatus = StatusPart(msg::kSmbiosElectricalCurrentProbeStatus);
constexpr Decoder kPrintCurrentProbeLocation = KindPart(msg::kSmbiosElectricalCurrentProbeLocation, kProbeLocations);
constexpr Decoder kPrintRemoteAccessConnections = {.title = msg::kSmbiosRemoteAccessConnections,
                                                   .clauses = kRemoteConnections};
constexpr Decoder kPrintManagementDeviceType = {.title = msg::kSmbiosManagementDeviceType,
                                                .values = kManagementDevices};
constexpr Decoder kPrintManagementAddressType = {.title = msg::kSmbiosManagementAddressType, .values = kAddressTypes};
constexpr Decoder kPrintBmcInterfaceType = {.title = msg::kSmbiosBmcInterfaceType, .values = kBmcInterfaces};
// Its clauses reach up to bit 15, so the field must be read as a word.
constexpr Decoder kPrintPowerSupplyCharacteristics = {.title = msg::kSmbiosPowerSupplyCharacteristics,
                                                      .clauses = kPowerSupply};

}  // namespace shell::debug1::smbios

/*
 * Describes the contents of each SMBIOS structure type as a constant list of fields, and finds the
 * list for a type number. A row holds a name or decoder with the offset and width of its value, or
 * hands the whole structure to a function where fixed offsets are not enough. Rows behind a Since
 * belong to that table version or a later one. Offsets count from the start of the structure,
 * whose header takes four bytes, so the first field is at 0x04. FieldsOfType uses the type as an
 * index into kLayouts, so the order of that array is part of the data.
 */
#include "shell/commands/debug/smbios/layouts.h"

#include "shell/commands/debug/messages.h"
#include "shell/commands/debug/smbios/decoders.h"

namespace shell::debug1::smbios {
namespace {

// The byte at 0x09 has no row of its own; PrintBiosSize stands in its place. The characteristics
// fill the eight bytes from 0x0A to 0x11, which puts the first extension byte at 0x12.
constexpr Field kBios[] = {
    Text("Vendor", 0x04),
    Text("BiosVersion", 0x05),
    Decimal("BiosSegment", 0x06, kWord),
    Text("BiosReleaseDate", 0x08),
    Custom(PrintBiosSize),
    Decoded(kPrintBiosCharacteristics, 0x0A, kQword),
    Decoded(kPrintBiosCharacteristicsExt1, 0x12),
    Decoded(kPrintBiosCharacteristicsExt2, 0x13),
    Since(2, 4),
    Decimal("SystemBiosMajorRelease", 0x14),
    Decimal("SystemBiosMinorRelease", 0x15),
    Decimal("EmbeddedControllerFirmwareMajorRelease", 0x16),
    Decimal("EmbeddedControllerFirmwareMinorRelease", 0x17),
};

// The 16 bytes of the UUID run from 0x08 to 0x17, so the wake-up type follows at 0x18.
constexpr Field kSystem[] = {
    Text("Manufacturer", 0x04),
    Text("ProductName", 0x05),
    Text("Version", 0x06),
    Text("SerialNumber", 0x07),
    Dump("Uuid", 0x08, 16),
    Decoded(kPrintSystemWakeupType, 0x18),
    Since(2, 4),
    Text("SKUNumber", 0x19),
    Text("Family", 0x1A),
};

// Numbers without a width are single bytes or string references; the handle is a word and fills
// 0x0B and 0x0C.
constexpr Field kBaseBoard[] = {
    Text("Manufacturer", 0x04),
    Text("ProductName", 0x05),
    Text("Version", 0x06),
    Text("SerialNumber", 0x07),
    Text("AssetTag", 0x08),
    Decoded(kPrintBaseBoardFeatureFlags, 0x09),
    Text("LocationInChassis", 0x0A),
    Hex("ChassisHandle", 0x0B, kWord),
    Decoded(kPrintBaseBoardType, 0x0D),
};

// The byte at 0x05 has two rows, one for the raw number and one for its text. Three state bytes
// share one decoder, and thus one title, so the prefixes are what tells them apart in the output.
constexpr Field kChassis[] = {
    Text("Manufacturer", 0x04),
    Decimal("Type", 0x05),
    Decoded(kPrintChassisType, 0x05),
    Text("Version", 0x06),
    Text("SerialNumber", 0x07),
    Text("AssetTag", 0x08),
    Prefixed(msg::kSmbiosBootupStatePrefix, Decoded(kPrintChassisState, 0x09)),
    Prefixed(msg::kSmbiosPowerSupplyStatePrefix, Decoded(kPrintChassisState, 0x0A)),
    Prefixed(msg::kSmbiosThermalStatePrefix, Decoded(kPrintChassisState, 0x0B)),
    Prefixed(msg::kSmbiosSecurityStatusPrefix, Decoded(kPrintChassisSecurityStatus, 0x0C)),
    Since(2, 3),
    Dump("OemDefined", 0x0D, 4),
};

// The byte at 0x06 and the word at 0x28 have no rows of their own; the family is left to
// PrintEitherFamily. The counts at 0x23 to 0x25 are bytes and end at 255, while the words from
// 0x2A on can hold larger ones. The Since rows rise with the offsets, as later versions append
// fields.
constexpr Field kProcessor[] = {
    Text("Socket", 0x04),
    Decoded(kPrintProcessorType, 0x05),
    Custom(PrintEitherFamily),
    Text("ProcessorManufacture", 0x07),
    Dump("ProcessorId", 0x08, 8),
    Text("ProcessorVersion", 0x10),
    Decoded(kPrintProcessorVoltage, 0x11),
    Decimal("ExternalClock", 0x12, kWord),
    Decimal("MaxSpeed", 0x14, kWord),
    Decimal("CurrentSpeed", 0x16, kWord),
    Decoded(kPrintProcessorStatus, 0x18),
    Decoded(kPrintProcessorUpgrade, 0x19),
    Hex("L1CacheHandle", 0x1A, kWord),
    Hex("L2CacheHandle", 0x1C, kWord),
    Hex("L3CacheHandle", 0x1E, kWord),
    Since(2, 3),
    Text("SerialNumber", 0x20),
    Text("AssetTag", 0x21),
    Text("PartNumber", 0x22),
    Since(2, 5),
    Decimal("CoreCount", 0x23),
    Decimal("EnabledCoreCount", 0x24),
    Decimal("ThreadCount", 0x25),
    Decoded(kPrintProcessorCharacteristics, 0x26, kWord),
    Since(3, 0),
    Decimal("CoreCount2", 0x2A, kWord),
    Decimal("EnabledCoreCount2", 0x2C, kWord),
    Decimal("ThreadCount2", 0x2E, kWord),
};

// Supported and current interleave share a decoder and differ by prefix. The byte at 0x08 has no
// row, and PrintControllerCapacity stands in its place. The handles come last in a Custom row,
// because their number varies and a row has one fixed offset.
constexpr Field kMemoryController[] = {
    Decoded(kPrintErrorDetectingMethod, 0x04),
    Decoded(kPrintErrorCorrectingCapability, 0x05),
    Prefixed(msg::kSmbiosSupportPrefix, Decoded(kPrintInterleaveSupport, 0x06)),
    Prefixed(msg::kSmbiosCurrentPrefix, Decoded(kPrintInterleaveSupport, 0x07)),
    Custom(PrintControllerCapacity),
    Decoded(kPrintMemorySpeeds, 0x09, kWord),
    Decoded(kPrintMemoryModuleTypes, 0x0B, kWord),
    Decoded(kPrintModuleVoltages, 0x0D),
    Decimal("AssociatedMemorySlotNum", 0x0E),
    Custom(PrintControlledHandles),
};

// Uses the same module type decoder as the controller, again on a word. Installed and enabled size
// are separate bytes with the same encoding, so only the prefix distinguishes their lines.
constexpr Field kMemoryModule[] = {
    Text("SocketDesignation", 0x04),
    Decoded(kPrintBankConnections, 0x05),
    Decimal("CurrentSpeed", 0x06),
    Decoded(kPrintMemoryModuleTypes, 0x07, kWord),
    Prefixed(msg::kSmbiosInstalledPrefix, Decoded(kPrintModuleSize, 0x09)),
    Prefixed(msg::kSmbiosEnabledPrefix, Decoded(kPrintModuleSize, 0x0A)),
    Decoded(kPrintModuleErrorStatus, 0x0B),
};

// The current SRAM type is shown twice, raw and decoded, from the word at 0x0D. The supported
// types at 0x0B are shown only as a number.
constexpr Field kCache[] = {
    Text("SocketDesignation", 0x04),
    Decoded(kPrintCacheConfiguration, 0x05, kWord),
    Hex("MaximumCacheSize", 0x07, kWord),
    Hex("InstalledSize", 0x09, kWord),
    Hex("SupportedSRAMType", 0x0B, kWord),
    Hex("CurrentSRAMType", 0x0D, kWord),
    Decoded(kPrintCacheSramType, 0x0D, kWord),
    Hex("CacheSpeed", 0x0F),
    Decoded(kPrintCacheErrorCorrectionType, 0x10),
    Decoded(kPrintSystemCacheType, 0x11),
    Decoded(kPrintCacheAssociativity, 0x12),
};

// The internal and external sides use the same connector decoder, so each needs its prefix.
constexpr Field kPort[] = {
    Text("InternalReferenceDesignator", 0x04),
    Prefixed(msg::kSmbiosInternalPrefix, Decoded(kPrintPortConnectorType, 0x05)),
    Text("ExternalReferenceDesignator", 0x06),
    Prefixed(msg::kSmbiosExternalPrefix, Decoded(kPrintPortConnectorType, 0x07)),
    Decoded(kPrintPortType, 0x08),
};

// The two bytes at 0x09 have no row, and PrintSlotIdentity stands in their place: a Decoded row
// supplies one value, while PrintSlotId wants the slot type as well.
constexpr Field kSlot[] = {
    Text("SlotDesignation", 0x04),
    Decoded(kPrintSlotType, 0x05),
    Decoded(kPrintSlotDataBusWidth, 0x06),
    Decoded(kPrintSlotCurrentUsage, 0x07),
    Decoded(kPrintSlotLength, 0x08),
    Custom(PrintSlotIdentity),
    Decoded(kPrintSlotCharacteristics1, 0x0B),
    Decoded(kPrintSlotCharacteristics2, 0x0C),
    Since(2, 6),
    Hex("SegmentGroupNum", 0x0D, kWord),
    Hex("BusNum", 0x0F),
    Hex("DevFuncNum", 0x10),
};

// There is no fixed field behind the header, only a run of device entries, so a function walks
// them.
constexpr Field kOnboardDevices[] = {
    Custom(PrintOnboardDevices),
};

// Listed twice in kLayouts, for types 11 and 12, which both hold nothing but a count and that many
// strings.
constexpr Field kStrings[] = {
    Decimal("StringCount", 0x04),
    Custom(PrintCountedStrings),
};

// The 15 reserved bytes run from 0x06 to 0x14; the current language is the string reference right
// behind them, at 0x15.
constexpr Field kLanguage[] = {
    Decimal("InstallableLanguages", 0x04),
    Decimal("Flags", 0x05),
    Dump("Reserved", 0x06, 15),
    Text("CurrentLanguages", 0x15),
};

// The members follow the name to the end of the structure, so their number comes from its length
// and not from a field.
constexpr Field kGroup[] = {
    Text("GroupName", 0x04),
    Custom(PrintGroupItems),
};

// Rows print in the order given here and not by offset: the address at 0x10 is moved up to stand
// beside the access method it belongs to. PrintEventLog comes last because it prints the
// descriptors and then the log itself, and it reads the fixed part again on its own.
constexpr Field kEventLog[] = {
    Hex("LogAreaLength", 0x04, kWord),
    Hex("LogHeaderStartOffset", 0x06, kWord),
    Hex("LogDataStartOffset", 0x08, kWord),
    Decoded(kPrintLogAccessMethod, 0x0A),
    Hex("AccessMethodAddress", 0x10, kDword),
    Decoded(kPrintLogStatus, 0x0B),
    Hex("LogChangeToken", 0x0C, kDword),
    Decoded(kPrintLogHeaderFormat, 0x14),
    Hex("NumberOfSupportedLogTypeDescriptors", 0x15),
    Hex("LengthOfLogTypeDescriptor", 0x16),
    Custom(PrintEventLog),
};

// From 2.7 on, a capacity of eight bytes follows the one of four at 0x07. Both are printed as they
// are stored.
constexpr Field kMemoryArray[] = {
    Decoded(kPrintMemoryArrayLocation, 0x04),
    Decoded(kPrintMemoryArrayUse, 0x05),
    Decoded(kPrintMemoryArrayErrorCorrection, 0x06),
    Hex("MaximumCapacity", 0x07, kDword),
    Hex("MemoryErrorInformationHandle", 0x0B, kWord),
    Hex("NumberOfMemoryDevices", 0x0D, kWord),
    Since(2, 7),
    Hex("ExtendedMaximumCapacity", 0x0F, kQword),
};

// Three versions added fields at the end, and each has its own Since in rising order. The size
// word at 0x0C and the extended size at 0x1C are printed as raw numbers, side by side with no
// choice made between them.
constexpr Field kMemoryDevice[] = {
    Hex("MemoryArrayHandle", 0x04, kWord),
    Hex("MemoryErrorInformationHandle", 0x06, kWord),
    Decimal("TotalWidth", 0x08, kWord),
    Decimal("DataWidth", 0x0A, kWord),
    Decimal("Size", 0x0C, kWord),
    Decoded(kPrintMemoryFormFactor, 0x0E),
    Hex("DeviceSet", 0x0F),
    Text("DeviceLocator", 0x10),
    Text("BankLocator", 0x11),
    Decoded(kPrintMemoryDeviceType, 0x12),
    Decoded(kPrintMemoryTypeDetail, 0x13, kWord),
    Hex("Speed", 0x15, kWord),
    Text("Manufacturer", 0x17),
    Text("SerialNumber", 0x18),
    Text("AssetTag", 0x19),
    Text("PartNumber", 0x1A),
    Since(2, 6),
    Hex("Attributes", 0x1B),
    Since(2, 7),
    Decimal("ExtendedSize", 0x1C, kDword),
    Decimal("ConfiguredMemoryClockSpeed", 0x20, kWord),
    Since(2, 8),
    Decimal("MinimumVoltage", 0x22, kWord),
    Decimal("MaximumVoltage", 0x24, kWord),
    Decimal("ConfiguredVoltage", 0x26, kWord),
};

// Has the same fields as kMemoryError64, but with addresses of four bytes. That moves the later
// offsets: the device address is at 0x0F here and at 0x13 there.
constexpr Field kMemoryError32[] = {
    Decoded(kPrintMemoryErrorType, 0x04),         Decoded(kPrintMemoryErrorGranularity, 0x05),
    Decoded(kPrintMemoryErrorOperation, 0x06),    Hex("VendorSyndrome", 0x07, kDword),
    Hex("MemoryArrayErrorAddress", 0x0B, kDword), Hex("DeviceErrorAddress", 0x0F, kDword),
    Hex("ErrorResolution", 0x13, kDword),
};

// The extended addresses are eight bytes each, at 0x0F and 0x17, and are shown in addition to the
// short ones.
constexpr Field kArrayAddresses[] = {
    Hex("StartingAddress", 0x04, kDword),
    Hex("EndingAddress", 0x08, kDword),
    Hex("MemoryArrayHandle", 0x0C, kWord),
    Hex("PartitionWidth", 0x0E),
    Since(2, 7),
    Hex("ExtendedStartingAddress", 0x0F, kQword),
    Hex("ExtendedEndingAddress", 0x17, kQword),
};

// Three single bytes stand between the handles and the extended addresses, so those start at 0x13
// and not at 0x0F as in kArrayAddresses.
constexpr Field kDeviceAddresses[] = {
    Hex("StartingAddress", 0x04, kDword),
    Hex("EndingAddress", 0x08, kDword),
    Hex("MemoryDeviceHandle", 0x0C, kWord),
    Hex("MemoryArrayMappedAddressHandle", 0x0E, kWord),
    Hex("PartitionRowPosition", 0x10),
    Hex("InterleavePosition", 0x11),
    Hex("InterleavedDataDepth", 0x12),
    Since(2, 7),
    Hex("ExtendedStartingAddress", 0x13, kQword),
    Hex("ExtendedEndingAddress", 0x1B, kQword),
};

constexpr Field kPointingDevice[] = {
    Decoded(kPrintPointingDeviceType, 0x04),
    Decoded(kPrintPointingDeviceInterface, 0x05),
    Decimal("NumberOfButtons", 0x06),
};

// The manufacture date appears as a string at 0x06 and as a packed number at 0x12. The number must
// be read as a word, since its year lies in bits 15 to 9; a byte would lose the year and part of
// the month.
constexpr Field kBattery[] = {
    Text("Location", 0x04),
    Text("Manufacturer", 0x05),
    Text("ManufactureDate", 0x06),
    Text("SerialNumber", 0x07),
    Text("DeviceName", 0x08),
    Decoded(kPrintBatteryChemistry, 0x09),
    Hex("DeviceCapacity", 0x0A, kWord),
    Hex("DesignVoltage", 0x0C, kWord),
    Text("SBDSVersionNumber", 0x0E),
    Hex("MaximumErrorInBatteryData", 0x0F),
    Hex("SBDSSerialNumber", 0x10, kWord),
    Decoded(kPrintSbdsManufactureDate, 0x12, kWord),
    Text("SBDSDeviceChemistry", 0x14),
    Hex("DesignCapacityMultiplier", 0x15),
    Hex("OEMSpecific", 0x16, kDword),
};

// Apart from the capabilities, these are words at odd offsets, with no padding between them.
constexpr Field kReset[] = {
    Decoded(kPrintResetCapabilities, 0x04), Hex("ResetCount", 0x05, kWord), Hex("ResetLimit", 0x07, kWord),
    Hex("TimerInterval", 0x09, kWord),      Hex("Timeout", 0x0B, kWord),
};

// One byte holds four statuses of two bits each, which the decoder prints under their own labels.
constexpr Field kSecurity[] = {
    Decoded(kPrintHardwareSecurity, 0x04),
};

// These bytes are BCD, so hexadecimal shows the digits as they are meant: December is stored as
// 0x12.
constexpr Field kPowerControls[] = {
    Hex("NextScheduledPowerOnMonth", 0x04),  Hex("NextScheduledPowerOnDayOfMonth", 0x05),
    Hex("NextScheduledPowerOnHour", 0x06),   Hex("NextScheduledPowerOnMinute", 0x07),
    Hex("NextScheduledPowerOnSecond", 0x08),
};

// What every kind of probe ends with.
constexpr Field kProbeValues[] = {
    Hex("MaximumValue", 0x06, kWord), Hex("MinimumValue", 0x08, kWord), Hex("Resolution", 0x0A, kWord),
    Hex("Tolerance", 0x0C, kWord),    Hex("Accuracy", 0x0E, kWord),     Hex("OEMDefined", 0x10, kDword),
    Hex("NominalValue", 0x14, kWord),
};

// Gives the shared list the form of a function, so that a Custom row can include it. It passes on
// the same structure, so the offsets in kProbeValues still count from the start of the whole
// structure, and a failure of PrintFields goes back to the caller.
Result<void> PrintProbeValues(const Printer& out, const Structure& structure) {
  return PrintFields(out, structure, kProbeValues);
}

// Status and location are parts of one byte, hence two rows with the offset 0x05. The same holds
// for the other two probes.
constexpr Field kVoltageProbe[] = {
    Text("Description", 0x04),
    Decoded(kPrintVoltageProbeStatus, 0x05),
    Decoded(kPrintVoltageProbeLocation, 0x05),
    Custom(PrintProbeValues),
};

// Status and type share the byte at 0x06. The fields behind it differ from those of the probes, so
// kProbeValues does not fit here. The description was added in 2.7 and is therefore at the end.
constexpr Field kCoolingDevice[] = {
    Hex("TemperatureProbeHandle", 0x04, kWord),
    Decoded(kPrintCoolingDeviceStatus, 0x06),
    Decoded(kPrintCoolingDeviceType, 0x06),
    Hex("CoolingUnitGroup", 0x07),
    Hex("OEMDefined", 0x08, kDword),
    Hex("NominalSpeed", 0x0C, kWord),
    Since(2, 7),
    Text("Description", 0x0E),
};

// Only the two decoders differ from kVoltageProbe; the numbers from 0x06 on come from the shared
// list.
constexpr Field kTemperatureProbe[] = {
    Text("Description", 0x04),
    Decoded(kPrintTemperatureProbeStatus, 0x05),
    Decoded(kPrintTemperatureProbeLocation, 0x05),
    Custom(PrintProbeValues),
};

constexpr Field kCurrentProbe[] = {
    Text("Description", 0x04),
    Decoded(kPrintCurrentProbeStatus, 0x05),
    Decoded(kPrintCurrentProbeLocation, 0x05),
    Custom(PrintProbeValues),
};

constexpr Field kRemoteAccess[] = {
    Text("ManufacturerName", 0x04),
    Decoded(kPrintRemoteAccessConnections, 0x05),
};

// A message alone; no field of the structure is shown.
constexpr Field kBootIntegrity[] = {
    Message(msg::kSmbiosBootIntegrity),
};

// Six reserved bytes from 0x04 to 0x09 put the status at 0x0A.
constexpr Field kBootInformation[] = {
    Dump("Reserved", 0x04, 6),
    Decoded(kPrintBootStatus, 0x0A),
};

// Both addresses are eight bytes wide, so the resolution is at 0x1B. The three decoders are those
// of kMemoryError32.
constexpr Field kMemoryError64[] = {
    Decoded(kPrintMemoryErrorType, 0x04),         Decoded(kPrintMemoryErrorGranularity, 0x05),
    Decoded(kPrintMemoryErrorOperation, 0x06),    Hex("VendorSyndrome", 0x07, kDword),
    Hex("MemoryArrayErrorAddress", 0x0B, kQword), Hex("DeviceErrorAddress", 0x13, kQword),
    Hex("ErrorResolution", 0x1B, kDword),
};

// The address fills 0x06 to 0x09. What kind of address it is stands in the byte behind it and is
// printed after it.
constexpr Field kManagementDevice[] = {
    Text("Description", 0x04),
    Decoded(kPrintManagementDeviceType, 0x05),
    Hex("Address", 0x06, kDword),
    Decoded(kPrintManagementAddressType, 0x0A),
};

// Links other structures by their handles, which are printed as numbers and not followed.
constexpr Field kManagementComponent[] = {
    Text("Description", 0x04),
    Hex("ManagementDeviceHandle", 0x05, kWord),
    Hex("ComponentHandle", 0x07, kWord),
    Hex("ThresholdHandle", 0x09, kWord),
};

// Lower and upper limits alternate, from the mildest level to the most severe, two bytes each.
constexpr Field kThresholds[] = {
    Hex("LowerThresholdNonCritical", 0x04, kWord),    Hex("UpperThresholdNonCritical", 0x06, kWord),
    Hex("LowerThresholdCritical", 0x08, kWord),       Hex("UpperThresholdCritical", 0x0A, kWord),
    Hex("LowerThresholdNonRecoverable", 0x0C, kWord), Hex("UpperThresholdNonRecoverable", 0x0E, kWord),
};

// The entries behind the count are repeated, so a function prints them.
constexpr Field kMemoryChannel[] = {
    Decoded(kPrintMemoryChannelType, 0x04),
    Hex("MaximumChannelLoad", 0x05),
    Hex("MemoryDeviceCount", 0x06),
    Custom(PrintChannelDevices),
};

constexpr Field kIpmi[] = {
    Decoded(kPrintBmcInterfaceType, 0x04), Hex("IPMISpecificationRevision", 0x05), Hex("I2CSlaveAddress", 0x06),
    Hex("NVStorageDeviceAddress", 0x07),   Hex("BaseAddress", 0x08, kQword),
};

// Also the name of a clause table in device_values.cpp; both are in unnamed namespaces and so do
// not clash. The characteristics need a word, because their decoder uses bits up to 15.
constexpr Field kPowerSupply[] = {
    Hex("PowerUnitGroup", 0x04),
    Text("Location", 0x05),
    Text("DeviceName", 0x06),
    Text("Manufacturer", 0x07),
    Text("SerialNumber", 0x08),
    Text("AssetTagNumber", 0x09),
    Text("ModelPartNumber", 0x0A),
    Text("RevisionLevel", 0x0B),
    Hex("MaxPowerCapacity", 0x0C, kWord),
    Decoded(kPrintPowerSupplyCharacteristics, 0x0E, kWord),
    Hex("InputVoltageProbeHandle", 0x10, kWord),
    Hex("CoolingDeviceHandle", 0x12, kWord),
    Hex("InputCurrentProbeHandle", 0x14, kWord),
};

// Entries vary in length, so each can be found only by way of the one before it, which a row with
// a fixed offset cannot express.
constexpr Field kAdditionalInformation[] = {
    Hex("NumberOfAdditionalInformationEntries", 0x04),
    Custom(PrintAdditionalEntries),
};

// Describes one device with its bus address, unlike kOnboardDevices, which is a run of entries.
// The enabled state is printed ahead of the type.
constexpr Field kOnboardDevice[] = {
    Text("ReferenceDesignation", 0x04),
    Custom(PrintDeviceEnabled),
    Decoded(kPrintOnboardDeviceType, 0x05),
    Hex("DeviceTypeInstance", 0x06),
    Hex("SegmentGroupNum", 0x07, kWord),
    Hex("BusNum", 0x09),
    Hex("DevFuncNum", 0x0A),
};

constexpr Field kHostInterface[] = {
    Hex("InterfaceType", 0x04),
};

// This list and the next two have static storage because FieldsOfType returns a view of them, not
// a copy.
constexpr Field kInactive[] = {Message(msg::kSmbiosInactive)};
constexpr Field kEndOfTable[] = {Message(msg::kSmbiosEndOfTable)};
constexpr Field kUndefined[] = {Message(msg::kSmbiosUndefinedType)};

// By type, from 0.
constexpr std::span<const Field> kLayouts[] = {kBios,
                                               kSystem,
                                               kBaseBoard,
                                               kChassis,
                                               kProcessor,
                                               kMemoryController,
                                               kMemoryModule,
                                               kCache,
                                               kPort,
                                               kSlot,
                                               kOnboardDevices,
                                               kStrings,
                                               kStrings,
                                               kLanguage,
                                               kGroup,
                                               kEventLog,
                                               kMemoryArray,
                                               kMemoryDevice,
                                               kMemoryError32,
                                               kArrayAddresses,
                                               kDeviceAddresses,
                                               kPointingDevice,
                                               kBattery,
                                               kReset,
                                               kSecurity,
                                               kPowerControls,
                                               kVoltageProbe,
                                               kCoolingDevice,
                                               kTemperatureProbe,
                                               kCurrentProbe,
                                               kRemoteAccess,
                                               kBootIntegrity,
                                               kBootInformation,
                                               kMemoryError64,
                                               kManagementDevice,
                                               kManagementComponent,
                                               kThresholds,
                                               kMemoryChannel,
                                               kIpmi,
                                               kPowerSupply,
                                               kAdditionalInformation,
                                               kOnboardDevice,
                                               kHostInterface};

}  // namespace

// kLayouts has 43 entries, so types 0 to 42 are looked up directly: 17 gives kMemoryDevice. The
// size check has to come first, as it guards the index. Inactive (126) and end of table (127) lie
// beyond the array and are tested by name, and the rest, such as 43 or 200, get the undefined
// message. The result is never empty. A new type must be appended at its own index, with no gap
// before it.
std::span<const Field> FieldsOfType(UINT8 type) {
  if (type < std::size(kLayouts)) return kLayouts[type];
  if (type == EFI_SMBIOS_TYPE_INACTIVE) return kInactive;
  if (type == EFI_SMBIOS_TYPE_END_OF_TABLE) return kEndOfTable;
  return kUndefined;
}

}  // namespace shell::debug1::smbios

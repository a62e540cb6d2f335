// The decoders of every field whose value is more than a number. Each is called with a printer and the field.
#pragma once

#include "shell/commands/debug/smbios/decoder.h"

namespace shell::debug1::smbios {

// system_values.cpp
extern const Decoder kPrintStructureType, kPrintBiosCharacteristics, kPrintBiosCharacteristicsExt1,
    kPrintBiosCharacteristicsExt2, kPrintSystemWakeupType, kPrintBaseBoardFeatureFlags, kPrintBaseBoardType,
    kPrintChassisType, kPrintChassisState, kPrintChassisSecurityStatus, kPrintPortConnectorType, kPrintPortType,
    kPrintSlotType, kPrintSlotDataBusWidth, kPrintSlotCurrentUsage, kPrintSlotLength, kPrintSlotCharacteristics1,
    kPrintSlotCharacteristics2, kPrintOnboardDeviceType, kPrintBootStatus;
// A plain function and not a Decoder, because the id is printed with the help of a second value,
// the slot type, while Decoder::operator() is handed a single field. A Decoded row of a layout
// therefore cannot name it, and a slot's identity goes through a Custom row instead. Both values
// are UINT32, so swapped arguments compile without a warning: the id comes first and the slot type
// second. Like the decoders, it takes the printer by const reference and returns nothing, so a
// caller has no failure to pass on.
void PrintSlotId(const Printer& out, UINT32 id, UINT32 slot_type);

// processor_values.cpp
extern const Decoder kPrintProcessorType, kPrintProcessorFamily, kPrintProcessorFamily2, kPrintProcessorVoltage,
    kPrintProcessorStatus, kPrintProcessorUpgrade, kPrintProcessorCharacteristics, kPrintCacheConfiguration,
    kPrintCacheSramType, kPrintCacheErrorCorrectionType, kPrintSystemCacheType, kPrintCacheAssociativity;

// memory_values.cpp
extern const Decoder kPrintErrorDetectingMethod, kPrintErrorCorrectingCapability, kPrintInterleaveSupport,
    kPrintMemorySpeeds, kPrintModuleVoltages, kPrintMemoryModuleTypes, kPrintBankConnections, kPrintModuleSize,
    kPrintModuleErrorStatus, kPrintMemoryArrayLocation, kPrintMemoryArrayUse, kPrintMemoryArrayErrorCorrection,
    kPrintMemoryFormFactor, kPrintMemoryDeviceType, kPrintMemoryTypeDetail, kPrintMemoryErrorType,
    kPrintMemoryErrorGranularity, kPrintMemoryErrorOperation, kPrintMemoryChannelType;
// The size is a power of two.
void PrintMaxModuleSize(const Printer& out, UINT32 size, UINT32 slots);

// device_values.cpp
extern const Decoder kPrintPointingDeviceType, kPrintPointingDeviceInterface, kPrintBatteryChemistry,
    kPrintSbdsManufactureDate, kPrintResetCapabilities, kPrintHardwareSecurity, kPrintVoltageProbeStatus,
    kPrintVoltageProbeLocation, kPrintCoolingDeviceStatus, kPrintCoolingDeviceType, kPrintTemperatureProbeStatus,
    kPrintTemperatureProbeLocation, kPrintCurrentProbeStatus, kPrintCurrentProbeLocation, kPrintRemoteAccessConnections,
    kPrintManagementDeviceType, kPrintManagementAddressType, kPrintBmcInterfaceType, kPrintPowerSupplyCharacteristics;

// log_values.cpp
extern const Decoder kPrintLogAccessMethod, kPrintLogStatus, kPrintLogHeaderFormat, kPrintLogRecordLength,
    kPrintEventLogType, kPrintEventLogDataFormat, kPrintPostResultsFirst, kPrintPostResultsSecond,
    kPrintSystemManagementType;

}  // namespace shell::debug1::smbios

// The decoders of every field whose value is more than a number. Each is called with a printer and the field.
#pragma once

#include "shell/commands/debug/smbios/decoder.h"

namespace shell::debug1::smbios {

// system_values.cpp
extern const Decoder PrintStructureType, PrintBiosCharacteristics, PrintBiosCharacteristicsExt1,
    PrintBiosCharacteristicsExt2, PrintSystemWakeupType, PrintBaseBoardFeatureFlags, PrintBaseBoardType,
    PrintChassisType, PrintChassisState, PrintChassisSecurityStatus, PrintPortConnectorType, PrintPortType,
    PrintSlotType, PrintSlotDataBusWidth, PrintSlotCurrentUsage, PrintSlotLength, PrintSlotCharacteristics1,
    PrintSlotCharacteristics2, PrintOnboardDeviceType, PrintBootStatus;
void PrintSlotId(const Printer& out, UINT32 id, UINT32 slot_type);

// processor_values.cpp
extern const Decoder PrintProcessorType, PrintProcessorFamily, PrintProcessorFamily2, PrintProcessorVoltage,
    PrintProcessorStatus, PrintProcessorUpgrade, PrintProcessorCharacteristics, PrintCacheConfiguration,
    PrintCacheSramType, PrintCacheErrorCorrectionType, PrintSystemCacheType, PrintCacheAssociativity;

// memory_values.cpp
extern const Decoder PrintErrorDetectingMethod, PrintErrorCorrectingCapability, PrintInterleaveSupport,
    PrintMemorySpeeds, PrintModuleVoltages, PrintMemoryModuleTypes, PrintBankConnections, PrintModuleSize,
    PrintModuleErrorStatus, PrintMemoryArrayLocation, PrintMemoryArrayUse, PrintMemoryArrayErrorCorrection,
    PrintMemoryFormFactor, PrintMemoryDeviceType, PrintMemoryTypeDetail, PrintMemoryErrorType,
    PrintMemoryErrorGranularity, PrintMemoryErrorOperation, PrintMemoryChannelType;
// The size is a power of two.
void PrintMaxModuleSize(const Printer& out, UINT32 size, UINT32 slots);

// device_values.cpp
extern const Decoder PrintPointingDeviceType, PrintPointingDeviceInterface, PrintBatteryChemistry,
    PrintSbdsManufactureDate, PrintResetCapabilities, PrintHardwareSecurity, PrintVoltageProbeStatus,
    PrintVoltageProbeLocation, PrintCoolingDeviceStatus, PrintCoolingDeviceType, PrintTemperatureProbeStatus,
    PrintTemperatureProbeLocation, PrintCurrentProbeStatus, PrintCurrentProbeLocation, PrintRemoteAccessConnections,
    PrintManagementDeviceType, PrintManagementAddressType, PrintBmcInterfaceType, PrintPowerSupplyCharacteristics;

// log_values.cpp
extern const Decoder PrintLogAccessMethod, PrintLogStatus, PrintLogHeaderFormat, PrintLogRecordLength,
    PrintEventLogType, PrintEventLogDataFormat, PrintPostResultsFirst, PrintPostResultsSecond,
    PrintSystemManagementType;

}  // namespace shell::debug1::smbios

// The driver model: binding, names, diagnostics, configuration, health, overrides and service binding.
//
// The first version of a protocol takes ISO 639-2 language codes, the second RFC 4646 ones.
#pragma once

#include "uefi/base.h"
#include "uefi/hii.h"

struct EFI_DEVICE_PATH_PROTOCOL;

inline constexpr EFI_GUID EFI_DRIVER_BINDING_PROTOCOL_GUID = "18a031ab-b443-4d1a-a5c0-0c09261e9f71"_guid;

struct EFI_DRIVER_BINDING_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_DRIVER_BINDING_PROTOCOL_GUID;

  EFI_STATUS(EFIAPI* Supported)(EFI_DRIVER_BINDING_PROTOCOL* self, EFI_HANDLE controller,
                                const EFI_DEVICE_PATH_PROTOCOL* remaining_path);
  EFI_STATUS(EFIAPI* Start)(EFI_DRIVER_BINDING_PROTOCOL* self, EFI_HANDLE controller,
                            const EFI_DEVICE_PATH_PROTOCOL* remaining_path);
  EFI_STATUS(EFIAPI* Stop)(EFI_DRIVER_BINDING_PROTOCOL* self, EFI_HANDLE controller, UINTN child_count,
                           const EFI_HANDLE* children);
  UINT32 Version;
  EFI_HANDLE ImageHandle;
  EFI_HANDLE DriverBindingHandle;
};
static_assert(sizeof(EFI_DRIVER_BINDING_PROTOCOL) == 48);

inline constexpr EFI_GUID EFI_COMPONENT_NAME_PROTOCOL_GUID = "107a772c-d5e1-11d4-9a46-0090273fc14d"_guid;

struct EFI_COMPONENT_NAME_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_COMPONENT_NAME_PROTOCOL_GUID;

  EFI_STATUS(EFIAPI* GetDriverName)(EFI_COMPONENT_NAME_PROTOCOL* self, const CHAR8* language, const CHAR16** name);
  EFI_STATUS(EFIAPI* GetControllerName)(EFI_COMPONENT_NAME_PROTOCOL* self, EFI_HANDLE controller, EFI_HANDLE child,
                                        const CHAR8* language, const CHAR16** name);
  const CHAR8* SupportedLanguages;
};
static_assert(sizeof(EFI_COMPONENT_NAME_PROTOCOL) == 24);

inline constexpr EFI_GUID EFI_COMPONENT_NAME2_PROTOCOL_GUID = "6a7a5cff-e8d9-4f70-bada-75ab3025ce14"_guid;

struct EFI_COMPONENT_NAME2_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_COMPONENT_NAME2_PROTOCOL_GUID;

  EFI_STATUS(EFIAPI* GetDriverName)(EFI_COMPONENT_NAME2_PROTOCOL* self, const CHAR8* language, const CHAR16** name);
  EFI_STATUS(EFIAPI* GetControllerName)(EFI_COMPONENT_NAME2_PROTOCOL* self, EFI_HANDLE controller, EFI_HANDLE child,
                                        const CHAR8* language, const CHAR16** name);
  const CHAR8* SupportedLanguages;
};
static_assert(sizeof(EFI_COMPONENT_NAME2_PROTOCOL) == 24);

enum EFI_DRIVER_DIAGNOSTIC_TYPE : UINT32 {
  EfiDriverDiagnosticTypeStandard,
  EfiDriverDiagnosticTypeExtended,
  EfiDriverDiagnosticTypeManufacturing,
  EfiDriverDiagnosticTypeCancel,
  EfiDriverDiagnosticTypeMaximum,
};

inline constexpr EFI_GUID EFI_DRIVER_DIAGNOSTICS_PROTOCOL_GUID = "0784924f-e296-11d4-9a49-0090273fc14d"_guid;

struct EFI_DRIVER_DIAGNOSTICS_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_DRIVER_DIAGNOSTICS_PROTOCOL_GUID;

  EFI_STATUS(EFIAPI* RunDiagnostics)(EFI_DRIVER_DIAGNOSTICS_PROTOCOL* self, EFI_HANDLE controller, EFI_HANDLE child,
                                     EFI_DRIVER_DIAGNOSTIC_TYPE type, const CHAR8* language, EFI_GUID** error_type,
                                     UINTN* buffer_size, CHAR16** buffer);
  const CHAR8* SupportedLanguages;
};
static_assert(sizeof(EFI_DRIVER_DIAGNOSTICS_PROTOCOL) == 16);

inline constexpr EFI_GUID EFI_DRIVER_DIAGNOSTICS2_PROTOCOL_GUID = "4d330321-025f-4aac-90d8-5ed900173b63"_guid;

struct EFI_DRIVER_DIAGNOSTICS2_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_DRIVER_DIAGNOSTICS2_PROTOCOL_GUID;

  EFI_STATUS(EFIAPI* RunDiagnostics)(EFI_DRIVER_DIAGNOSTICS2_PROTOCOL* self, EFI_HANDLE controller, EFI_HANDLE child,
                                     EFI_DRIVER_DIAGNOSTIC_TYPE type, const CHAR8* language, EFI_GUID** error_type,
                                     UINTN* buffer_size, CHAR16** buffer);
  const CHAR8* SupportedLanguages;
};
static_assert(sizeof(EFI_DRIVER_DIAGNOSTICS2_PROTOCOL) == 16);

enum EFI_DRIVER_CONFIGURATION_ACTION_REQUIRED : UINT32 {
  EfiDriverConfigurationActionNone,
  EfiDriverConfigurationActionStopController,
  EfiDriverConfigurationActionRestartController,
  EfiDriverConfigurationActionRestartPlatform,
  EfiDriverConfigurationActionMaximum,
};

inline constexpr EFI_GUID EFI_DRIVER_CONFIGURATION_PROTOCOL_GUID = "107a772b-d5e1-11d4-9a46-0090273fc14d"_guid;

struct EFI_DRIVER_CONFIGURATION_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_DRIVER_CONFIGURATION_PROTOCOL_GUID;

  EFI_STATUS(EFIAPI* SetOptions)(EFI_DRIVER_CONFIGURATION_PROTOCOL* self, EFI_HANDLE controller, EFI_HANDLE child,
                                 const CHAR8* language, EFI_DRIVER_CONFIGURATION_ACTION_REQUIRED* action);
  EFI_STATUS(EFIAPI* OptionsValid)(EFI_DRIVER_CONFIGURATION_PROTOCOL* self, EFI_HANDLE controller, EFI_HANDLE child);
  EFI_STATUS(EFIAPI* ForceDefaults)(EFI_DRIVER_CONFIGURATION_PROTOCOL* self, EFI_HANDLE controller, EFI_HANDLE child,
                                    UINT32 default_type, EFI_DRIVER_CONFIGURATION_ACTION_REQUIRED* action);
  const CHAR8* SupportedLanguages;
};
static_assert(sizeof(EFI_DRIVER_CONFIGURATION_PROTOCOL) == 32);

inline constexpr EFI_GUID EFI_DRIVER_CONFIGURATION2_PROTOCOL_GUID = "bfd7dc1d-24f1-40d9-82e7-2e09bb6b4ebe"_guid;

struct EFI_DRIVER_CONFIGURATION2_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_DRIVER_CONFIGURATION2_PROTOCOL_GUID;

  EFI_STATUS(EFIAPI* SetOptions)(EFI_DRIVER_CONFIGURATION2_PROTOCOL* self, EFI_HANDLE controller, EFI_HANDLE child,
                                 const CHAR8* language, EFI_DRIVER_CONFIGURATION_ACTION_REQUIRED* action);
  EFI_STATUS(EFIAPI* OptionsValid)(EFI_DRIVER_CONFIGURATION2_PROTOCOL* self, EFI_HANDLE controller, EFI_HANDLE child);
  EFI_STATUS(EFIAPI* ForceDefaults)(EFI_DRIVER_CONFIGURATION2_PROTOCOL* self, EFI_HANDLE controller, EFI_HANDLE child,
                                    UINT32 default_type, EFI_DRIVER_CONFIGURATION_ACTION_REQUIRED* action);
  const CHAR8* SupportedLanguages;
};
static_assert(sizeof(EFI_DRIVER_CONFIGURATION2_PROTOCOL) == 32);

enum EFI_DRIVER_HEALTH_STATUS : UINT32 {
  EfiDriverHealthStatusHealthy,
  EfiDriverHealthStatusRepairRequired,
  EfiDriverHealthStatusConfigurationRequired,
  EfiDriverHealthStatusFailed,
  EfiDriverHealthStatusReconnectRequired,
  EfiDriverHealthStatusRebootRequired,
};

struct EFI_DRIVER_HEALTH_HII_MESSAGE {
  EFI_HII_HANDLE HiiHandle;  // null ends a list
  EFI_STRING_ID StringId;
  UINT64 MessageCode;
};
static_assert(sizeof(EFI_DRIVER_HEALTH_HII_MESSAGE) == 24);

using EFI_DRIVER_HEALTH_REPAIR_NOTIFY = EFI_STATUS(EFIAPI*)(UINTN value, UINTN limit);

inline constexpr EFI_GUID EFI_DRIVER_HEALTH_PROTOCOL_GUID = "2a534210-9280-41d8-ae79-cada01a2b127"_guid;

struct EFI_DRIVER_HEALTH_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_DRIVER_HEALTH_PROTOCOL_GUID;

  EFI_STATUS(EFIAPI* GetHealthStatus)(EFI_DRIVER_HEALTH_PROTOCOL* self, EFI_HANDLE controller, EFI_HANDLE child,
                                      EFI_DRIVER_HEALTH_STATUS* status, EFI_DRIVER_HEALTH_HII_MESSAGE** messages,
                                      EFI_HII_HANDLE* form);
  EFI_STATUS(EFIAPI* Repair)(EFI_DRIVER_HEALTH_PROTOCOL* self, EFI_HANDLE controller, EFI_HANDLE child,
                             EFI_DRIVER_HEALTH_REPAIR_NOTIFY notify);
};
static_assert(sizeof(EFI_DRIVER_HEALTH_PROTOCOL) == 16);

inline constexpr EFI_GUID EFI_PLATFORM_DRIVER_OVERRIDE_PROTOCOL_GUID = "6b30c738-a391-11d4-9a3b-0090273fc14d"_guid;

struct EFI_PLATFORM_DRIVER_OVERRIDE_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_PLATFORM_DRIVER_OVERRIDE_PROTOCOL_GUID;

  EFI_STATUS(EFIAPI* GetDriver)(EFI_PLATFORM_DRIVER_OVERRIDE_PROTOCOL* self, EFI_HANDLE controller,
                                EFI_HANDLE* driver_image);
  EFI_STATUS(EFIAPI* GetDriverPath)(EFI_PLATFORM_DRIVER_OVERRIDE_PROTOCOL* self, EFI_HANDLE controller,
                                    EFI_DEVICE_PATH_PROTOCOL** driver_path);
  EFI_STATUS(EFIAPI* DriverLoaded)(EFI_PLATFORM_DRIVER_OVERRIDE_PROTOCOL* self, EFI_HANDLE controller,
                                   const EFI_DEVICE_PATH_PROTOCOL* driver_path, EFI_HANDLE driver_image);
};
static_assert(sizeof(EFI_PLATFORM_DRIVER_OVERRIDE_PROTOCOL) == 24);

inline constexpr EFI_GUID EFI_BUS_SPECIFIC_DRIVER_OVERRIDE_PROTOCOL_GUID = "3bc1b285-8a15-4a82-aabf-4d7d13fb3265"_guid;

struct EFI_BUS_SPECIFIC_DRIVER_OVERRIDE_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_BUS_SPECIFIC_DRIVER_OVERRIDE_PROTOCOL_GUID;

  EFI_STATUS(EFIAPI* GetDriver)(EFI_BUS_SPECIFIC_DRIVER_OVERRIDE_PROTOCOL* self, EFI_HANDLE* driver_image);
};
static_assert(sizeof(EFI_BUS_SPECIFIC_DRIVER_OVERRIDE_PROTOCOL) == 8);

inline constexpr EFI_GUID EFI_DRIVER_FAMILY_OVERRIDE_PROTOCOL_GUID = "b1ee129e-da36-4181-91f8-04a4923766a7"_guid;

struct EFI_DRIVER_FAMILY_OVERRIDE_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_DRIVER_FAMILY_OVERRIDE_PROTOCOL_GUID;

  UINT32(EFIAPI* GetVersion)(EFI_DRIVER_FAMILY_OVERRIDE_PROTOCOL* self);
};
static_assert(sizeof(EFI_DRIVER_FAMILY_OVERRIDE_PROTOCOL) == 8);

inline constexpr EFI_GUID EFI_DRIVER_SUPPORTED_EFI_VERSION_PROTOCOL_GUID = "5c198761-16a8-4e69-972c-89d67954f81d"_guid;

struct EFI_DRIVER_SUPPORTED_EFI_VERSION_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_DRIVER_SUPPORTED_EFI_VERSION_PROTOCOL_GUID;

  UINT32 Length;
  UINT32 FirmwareVersion;
};
static_assert(sizeof(EFI_DRIVER_SUPPORTED_EFI_VERSION_PROTOCOL) == 8);

// Has no GUID of its own: each service installs it under one, which its protocol names as kServiceBindingGuid.
struct EFI_SERVICE_BINDING_PROTOCOL {
  EFI_STATUS(EFIAPI* CreateChild)(EFI_SERVICE_BINDING_PROTOCOL* self, EFI_HANDLE* child);
  EFI_STATUS(EFIAPI* DestroyChild)(EFI_SERVICE_BINDING_PROTOCOL* self, EFI_HANDLE child);
};
static_assert(sizeof(EFI_SERVICE_BINDING_PROTOCOL) == 16);

// Listing and updating the firmware images of a device.
#pragma once

#include "uefi/base.h"

inline constexpr EFI_GUID EFI_FIRMWARE_MANAGEMENT_CAPSULE_ID_GUID = "6dcbd5ed-e82d-4c44-bda1-7194199ad92a"_guid;

inline constexpr UINT64 IMAGE_ATTRIBUTE_IMAGE_UPDATABLE = 0x01;
inline constexpr UINT64 IMAGE_ATTRIBUTE_RESET_REQUIRED = 0x02;
inline constexpr UINT64 IMAGE_ATTRIBUTE_AUTHENTICATION_REQUIRED = 0x04;
inline constexpr UINT64 IMAGE_ATTRIBUTE_IN_USE = 0x08;
inline constexpr UINT64 IMAGE_ATTRIBUTE_UEFI_IMAGE = 0x10;
inline constexpr UINT64 IMAGE_COMPATIBILITY_CHECK_SUPPORTED = 0x01;

inline constexpr UINT32 LAST_ATTEMPT_STATUS_SUCCESS = 0;
inline constexpr UINT32 LAST_ATTEMPT_STATUS_ERROR_UNSUCCESSFUL = 1;
inline constexpr UINT32 LAST_ATTEMPT_STATUS_ERROR_INSUFFICIENT_RESOURCES = 2;
inline constexpr UINT32 LAST_ATTEMPT_STATUS_ERROR_INCORRECT_VERSION = 3;
inline constexpr UINT32 LAST_ATTEMPT_STATUS_ERROR_INVALID_FORMAT = 4;
inline constexpr UINT32 LAST_ATTEMPT_STATUS_ERROR_AUTH_ERROR = 5;
inline constexpr UINT32 LAST_ATTEMPT_STATUS_ERROR_PWR_EVT_AC = 6;
inline constexpr UINT32 LAST_ATTEMPT_STATUS_ERROR_PWR_EVT_BATT = 7;

inline constexpr UINT32 EFI_FIRMWARE_IMAGE_DESCRIPTOR_VERSION = 3;

struct EFI_FIRMWARE_IMAGE_DESCRIPTOR {
  UINT8 ImageIndex;
  EFI_GUID ImageTypeId;
  UINT64 ImageId;
  const CHAR16* ImageIdName;
  UINT32 Version;
  const CHAR16* VersionName;
  UINTN Size;
  UINT64 AttributesSupported;
  UINT64 AttributesSetting;
  UINT64 Compatibilities;
  UINT32 LowestSupportedImageVersion;  // from version 2 on
  UINT32 LastAttemptVersion;           // this and the rest from version 3 on
  UINT32 LastAttemptStatus;
  UINT64 HardwareInstance;
};
static_assert(sizeof(EFI_FIRMWARE_IMAGE_DESCRIPTOR) == 112);

using EFI_FIRMWARE_MANAGEMENT_UPDATE_IMAGE_PROGRESS = EFI_STATUS(EFIAPI*)(UINTN percent);

inline constexpr EFI_GUID EFI_FIRMWARE_MANAGEMENT_PROTOCOL_GUID = "86c77a67-0b97-4633-a187-49104d0685c7"_guid;

struct EFI_FIRMWARE_MANAGEMENT_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_FIRMWARE_MANAGEMENT_PROTOCOL_GUID;

  EFI_STATUS(EFIAPI* GetImageInfo)(EFI_FIRMWARE_MANAGEMENT_PROTOCOL* self, UINTN* size,
                                   EFI_FIRMWARE_IMAGE_DESCRIPTOR* descriptors, UINT32* descriptor_version,
                                   UINT8* descriptor_count, UINTN* descriptor_size, UINT32* package_version,
                                   CHAR16** package_version_name);
  EFI_STATUS(EFIAPI* GetImage)(EFI_FIRMWARE_MANAGEMENT_PROTOCOL* self, UINT8 index, void* image, UINTN* size);
  EFI_STATUS(EFIAPI* SetImage)(EFI_FIRMWARE_MANAGEMENT_PROTOCOL* self, UINT8 index, const void* image, UINTN size,
                               const void* vendor_code, EFI_FIRMWARE_MANAGEMENT_UPDATE_IMAGE_PROGRESS progress,
                               CHAR16** abort_reason);
  EFI_STATUS(EFIAPI* CheckImage)(EFI_FIRMWARE_MANAGEMENT_PROTOCOL* self, UINT8 index, const void* image, UINTN size,
                                 UINT32* updatable);
  EFI_STATUS(EFIAPI* GetPackageInfo)(EFI_FIRMWARE_MANAGEMENT_PROTOCOL* self, UINT32* version, CHAR16** version_name,
                                     UINT32* version_name_max_length, UINT64* attributes_supported,
                                     UINT64* attributes_setting);
  EFI_STATUS(EFIAPI* SetPackageInfo)(EFI_FIRMWARE_MANAGEMENT_PROTOCOL* self, const void* image, UINTN size,
                                     const void* vendor_code, UINT32 version, const CHAR16* version_name);
};
static_assert(sizeof(EFI_FIRMWARE_MANAGEMENT_PROTOCOL) == 48);

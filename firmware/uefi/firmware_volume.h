// Firmware volumes: files named by GUID, made of sections.
#pragma once

#include "uefi/base.h"

using EFI_FV_ATTRIBUTES = UINT64;
using EFI_FV_FILE_ATTRIBUTES = UINT32;
using EFI_FV_WRITE_POLICY = UINT32;
using EFI_FV_FILETYPE = UINT8;
using EFI_SECTION_TYPE = UINT8;

inline constexpr EFI_FV_ATTRIBUTES EFI_FV2_READ_DISABLE_CAP = 0x01;
inline constexpr EFI_FV_ATTRIBUTES EFI_FV2_READ_ENABLE_CAP = 0x02;
inline constexpr EFI_FV_ATTRIBUTES EFI_FV2_READ_STATUS = 0x04;
inline constexpr EFI_FV_ATTRIBUTES EFI_FV2_WRITE_STATUS = 0x20;

inline constexpr EFI_FV_FILE_ATTRIBUTES EFI_FV_FILE_ATTRIB_FIXED = 0x100;
inline constexpr EFI_FV_FILE_ATTRIBUTES EFI_FV_FILE_ATTRIB_MEMORY_MAPPED = 0x200;

inline constexpr EFI_FV_FILETYPE EFI_FV_FILETYPE_ALL = 0x00;
inline constexpr EFI_FV_FILETYPE EFI_FV_FILETYPE_RAW = 0x01;
inline constexpr EFI_FV_FILETYPE EFI_FV_FILETYPE_FREEFORM = 0x02;
inline constexpr EFI_FV_FILETYPE EFI_FV_FILETYPE_SECURITY_CORE = 0x03;
inline constexpr EFI_FV_FILETYPE EFI_FV_FILETYPE_PEI_CORE = 0x04;
inline constexpr EFI_FV_FILETYPE EFI_FV_FILETYPE_DXE_CORE = 0x05;
inline constexpr EFI_FV_FILETYPE EFI_FV_FILETYPE_PEIM = 0x06;
inline constexpr EFI_FV_FILETYPE EFI_FV_FILETYPE_DRIVER = 0x07;
inline constexpr EFI_FV_FILETYPE EFI_FV_FILETYPE_COMBINED_PEIM_DRIVER = 0x08;
inline constexpr EFI_FV_FILETYPE EFI_FV_FILETYPE_APPLICATION = 0x09;
inline constexpr EFI_FV_FILETYPE EFI_FV_FILETYPE_FIRMWARE_VOLUME_IMAGE = 0x0B;

inline constexpr EFI_SECTION_TYPE EFI_SECTION_ALL = 0x00;
inline constexpr EFI_SECTION_TYPE EFI_SECTION_COMPRESSION = 0x01;
inline constexpr EFI_SECTION_TYPE EFI_SECTION_GUID_DEFINED = 0x02;
inline constexpr EFI_SECTION_TYPE EFI_SECTION_PE32 = 0x10;
inline constexpr EFI_SECTION_TYPE EFI_SECTION_PIC = 0x11;
inline constexpr EFI_SECTION_TYPE EFI_SECTION_TE = 0x12;
inline constexpr EFI_SECTION_TYPE EFI_SECTION_DXE_DEPEX = 0x13;
inline constexpr EFI_SECTION_TYPE EFI_SECTION_VERSION = 0x14;
inline constexpr EFI_SECTION_TYPE EFI_SECTION_USER_INTERFACE = 0x15;
inline constexpr EFI_SECTION_TYPE EFI_SECTION_FIRMWARE_VOLUME_IMAGE = 0x17;
inline constexpr EFI_SECTION_TYPE EFI_SECTION_FREEFORM_SUBTYPE_GUID = 0x18;
inline constexpr EFI_SECTION_TYPE EFI_SECTION_RAW = 0x19;

// The header of a file in a volume. The header checksum makes the header's bytes sum to zero, the State byte and the
// file checksum counted as zero. With FFS_ATTRIB_CHECKSUM the file checksum makes the data after the header sum to
// zero; without it, it is 0xAA.
using EFI_FFS_FILE_ATTRIBUTES = UINT8;
using EFI_FFS_FILE_STATE = UINT8;

inline constexpr EFI_FFS_FILE_ATTRIBUTES FFS_ATTRIB_CHECKSUM = 0x40;

struct EFI_FFS_INTEGRITY_CHECK {
  UINT8 Header;
  UINT8 File;
};

struct EFI_FFS_FILE_HEADER {
  EFI_GUID Name;
  EFI_FFS_INTEGRITY_CHECK IntegrityCheck;
  EFI_FV_FILETYPE Type;
  EFI_FFS_FILE_ATTRIBUTES Attributes;
  UINT8 Size[3];  // Of the whole file, header included.
  EFI_FFS_FILE_STATE State;
};
static_assert(sizeof(EFI_FFS_FILE_HEADER) == 24);

struct EFI_FV_WRITE_FILE_DATA {
  const EFI_GUID* NameGuid;
  EFI_FV_FILETYPE Type;
  EFI_FV_FILE_ATTRIBUTES FileAttributes;
  const void* Buffer;
  UINT32 BufferSize;
};
static_assert(sizeof(EFI_FV_WRITE_FILE_DATA) == 32);

inline constexpr EFI_GUID EFI_FIRMWARE_VOLUME2_PROTOCOL_GUID = "220e73b6-6bdb-4413-8405-b974b108619a"_guid;

struct EFI_FIRMWARE_VOLUME2_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_FIRMWARE_VOLUME2_PROTOCOL_GUID;

  EFI_STATUS(EFIAPI* GetVolumeAttributes)(EFI_FIRMWARE_VOLUME2_PROTOCOL* self, EFI_FV_ATTRIBUTES* attributes);
  EFI_STATUS(EFIAPI* SetVolumeAttributes)(EFI_FIRMWARE_VOLUME2_PROTOCOL* self, EFI_FV_ATTRIBUTES* attributes);
  // Both reads allocate pool memory for the caller when *buffer is null.
  EFI_STATUS(EFIAPI* ReadFile)(EFI_FIRMWARE_VOLUME2_PROTOCOL* self, const EFI_GUID* name, void** buffer, UINTN* size,
                               EFI_FV_FILETYPE* type, EFI_FV_FILE_ATTRIBUTES* attributes,
                               UINT32* authentication_status);
  EFI_STATUS(EFIAPI* ReadSection)(EFI_FIRMWARE_VOLUME2_PROTOCOL* self, const EFI_GUID* name, EFI_SECTION_TYPE type,
                                  UINTN instance, void** buffer, UINTN* size, UINT32* authentication_status);
  EFI_STATUS(EFIAPI* WriteFile)(EFI_FIRMWARE_VOLUME2_PROTOCOL* self, UINT32 count, EFI_FV_WRITE_POLICY policy,
                                const EFI_FV_WRITE_FILE_DATA* files);
  EFI_STATUS(EFIAPI* GetNextFile)(EFI_FIRMWARE_VOLUME2_PROTOCOL* self, void* key, EFI_FV_FILETYPE* type, EFI_GUID* name,
                                  EFI_FV_FILE_ATTRIBUTES* attributes, UINTN* size);
  UINT32 KeySize;
  EFI_HANDLE ParentHandle;
  EFI_STATUS(EFIAPI* GetInfo)(EFI_FIRMWARE_VOLUME2_PROTOCOL* self, const EFI_GUID* type, UINTN* size, void* buffer);
  EFI_STATUS(EFIAPI* SetInfo)(EFI_FIRMWARE_VOLUME2_PROTOCOL* self, const EFI_GUID* type, UINTN size,
                              const void* buffer);
};
static_assert(sizeof(EFI_FIRMWARE_VOLUME2_PROTOCOL) == 80);

// What the firmware knows of a loaded image.
#pragma once

#include "uefi/base.h"
#include "uefi/memory.h"

struct EFI_DEVICE_PATH_PROTOCOL;
struct EFI_SYSTEM_TABLE;

using EFI_IMAGE_UNLOAD = EFI_STATUS(EFIAPI*)(EFI_HANDLE image);

inline constexpr UINT32 EFI_LOADED_IMAGE_PROTOCOL_REVISION = 0x1000;

inline constexpr EFI_GUID EFI_LOADED_IMAGE_PROTOCOL_GUID = "5b1b31a1-9562-11d2-8e3f-00a0c969723b"_guid;

struct EFI_LOADED_IMAGE_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_LOADED_IMAGE_PROTOCOL_GUID;

  UINT32 Revision;
  EFI_HANDLE ParentHandle;
  EFI_SYSTEM_TABLE* SystemTable;
  EFI_HANDLE DeviceHandle;
  EFI_DEVICE_PATH_PROTOCOL* FilePath;
  void* Reserved;
  UINT32 LoadOptionsSize;
  void* LoadOptions;
  void* ImageBase;
  UINT64 ImageSize;
  EFI_MEMORY_TYPE ImageCodeType;
  EFI_MEMORY_TYPE ImageDataType;
  EFI_IMAGE_UNLOAD Unload;
};
static_assert(sizeof(EFI_LOADED_IMAGE_PROTOCOL) == 96);

// Its interface is the whole device path that the image was loaded from, or null.
inline constexpr EFI_GUID EFI_LOADED_IMAGE_DEVICE_PATH_PROTOCOL_GUID = "bc62157e-3e33-4fec-9920-2d3b36d750df"_guid;

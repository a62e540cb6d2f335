// The DXE services: the maps of the memory and IO spaces, and the driver dispatcher.
#pragma once

#include "uefi/base.h"
#include "uefi/table_header.h"

// The configuration table that points to the services.
inline constexpr EFI_GUID DXE_SERVICES_TABLE_GUID = "05ad34ba-6f02-4214-952e-4da0398e2bb9"_guid;

enum EFI_GCD_MEMORY_TYPE : UINT32 {
  EfiGcdMemoryTypeNonExistent,
  EfiGcdMemoryTypeReserved,
  EfiGcdMemoryTypeSystemMemory,
  EfiGcdMemoryTypeMemoryMappedIo,
  EfiGcdMemoryTypePersistent,
  EfiGcdMemoryTypeMoreReliable,
};

enum EFI_GCD_IO_TYPE : UINT32 { EfiGcdIoTypeNonExistent, EfiGcdIoTypeReserved, EfiGcdIoTypeIo };

enum EFI_GCD_ALLOCATE_TYPE : UINT32 {
  EfiGcdAllocateAnySearchBottomUp,
  EfiGcdAllocateMaxAddressSearchBottomUp,
  EfiGcdAllocateAddress,
  EfiGcdAllocateAnySearchTopDown,
  EfiGcdAllocateMaxAddressSearchTopDown,
};

struct EFI_GCD_MEMORY_SPACE_DESCRIPTOR {
  EFI_PHYSICAL_ADDRESS BaseAddress;
  UINT64 Length;
  UINT64 Capabilities;
  UINT64 Attributes;
  EFI_GCD_MEMORY_TYPE GcdMemoryType;
  EFI_HANDLE ImageHandle;
  EFI_HANDLE DeviceHandle;
};
static_assert(sizeof(EFI_GCD_MEMORY_SPACE_DESCRIPTOR) == 56);

struct EFI_GCD_IO_SPACE_DESCRIPTOR {
  EFI_PHYSICAL_ADDRESS BaseAddress;
  UINT64 Length;
  EFI_GCD_IO_TYPE GcdIoType;
  EFI_HANDLE ImageHandle;
  EFI_HANDLE DeviceHandle;
};
static_assert(sizeof(EFI_GCD_IO_SPACE_DESCRIPTOR) == 40);

inline constexpr UINT64 DXE_SERVICES_SIGNATURE = 0x565245535f455844;
inline constexpr UINT32 DXE_SERVICES_REVISION = (1 << 16) | 40;

struct EFI_DXE_SERVICES {
  EFI_TABLE_HEADER Hdr;

  EFI_STATUS(EFIAPI* AddMemorySpace)(EFI_GCD_MEMORY_TYPE type, EFI_PHYSICAL_ADDRESS base, UINT64 length,
                                     UINT64 capabilities);
  EFI_STATUS(EFIAPI* AllocateMemorySpace)(EFI_GCD_ALLOCATE_TYPE how, EFI_GCD_MEMORY_TYPE type, UINTN alignment,
                                          UINT64 length, EFI_PHYSICAL_ADDRESS* base, EFI_HANDLE image,
                                          EFI_HANDLE device);
  EFI_STATUS(EFIAPI* FreeMemorySpace)(EFI_PHYSICAL_ADDRESS base, UINT64 length);
  EFI_STATUS(EFIAPI* RemoveMemorySpace)(EFI_PHYSICAL_ADDRESS base, UINT64 length);
  EFI_STATUS(EFIAPI* GetMemorySpaceDescriptor)(EFI_PHYSICAL_ADDRESS base, EFI_GCD_MEMORY_SPACE_DESCRIPTOR* descriptor);
  EFI_STATUS(EFIAPI* SetMemorySpaceAttributes)(EFI_PHYSICAL_ADDRESS base, UINT64 length, UINT64 attributes);
  EFI_STATUS(EFIAPI* GetMemorySpaceMap)(UINTN* count, EFI_GCD_MEMORY_SPACE_DESCRIPTOR** map);

  EFI_STATUS(EFIAPI* AddIoSpace)(EFI_GCD_IO_TYPE type, EFI_PHYSICAL_ADDRESS base, UINT64 length);
  EFI_STATUS(EFIAPI* AllocateIoSpace)(EFI_GCD_ALLOCATE_TYPE how, EFI_GCD_IO_TYPE type, UINTN alignment, UINT64 length,
                                      EFI_PHYSICAL_ADDRESS* base, EFI_HANDLE image, EFI_HANDLE device);
  EFI_STATUS(EFIAPI* FreeIoSpace)(EFI_PHYSICAL_ADDRESS base, UINT64 length);
  EFI_STATUS(EFIAPI* RemoveIoSpace)(EFI_PHYSICAL_ADDRESS base, UINT64 length);
  EFI_STATUS(EFIAPI* GetIoSpaceDescriptor)(EFI_PHYSICAL_ADDRESS base, EFI_GCD_IO_SPACE_DESCRIPTOR* descriptor);
  EFI_STATUS(EFIAPI* GetIoSpaceMap)(UINTN* count, EFI_GCD_IO_SPACE_DESCRIPTOR** map);

  EFI_STATUS(EFIAPI* Dispatch)();
  EFI_STATUS(EFIAPI* Schedule)(EFI_HANDLE volume, const EFI_GUID* file);
  EFI_STATUS(EFIAPI* Trust)(EFI_HANDLE volume, const EFI_GUID* file);
  EFI_STATUS(EFIAPI* ProcessFirmwareVolume)(const void* header, UINTN size, EFI_HANDLE* volume);
  EFI_STATUS(EFIAPI* SetMemorySpaceCapabilities)(EFI_PHYSICAL_ADDRESS base, UINT64 length, UINT64 capabilities);
};
static_assert(sizeof(EFI_DXE_SERVICES) == 168);

// The runtime services: time, variables, reset and capsules.
#pragma once

#include "uefi/base.h"
#include "uefi/memory.h"
#include "uefi/table_header.h"
#include "uefi/time.h"

// The vendor of the variables that the standard defines: BootOrder, ConOut, Lang and the rest.
inline constexpr EFI_GUID EFI_GLOBAL_VARIABLE = "8be4df61-93ca-11d2-aa0d-00e098032b8c"_guid;
inline constexpr EFI_GUID EFI_HARDWARE_ERROR_VARIABLE = "414e6bdd-e47b-47cc-b244-bb61020cf516"_guid;
inline constexpr EFI_GUID EFI_IMAGE_SECURITY_DATABASE_GUID = "d719b2cb-3d3a-4596-a3bc-dad00e67656f"_guid;

inline constexpr UINT32 EFI_VARIABLE_NON_VOLATILE = 0x01;
inline constexpr UINT32 EFI_VARIABLE_BOOTSERVICE_ACCESS = 0x02;
inline constexpr UINT32 EFI_VARIABLE_RUNTIME_ACCESS = 0x04;
inline constexpr UINT32 EFI_VARIABLE_HARDWARE_ERROR_RECORD = 0x08;
inline constexpr UINT32 EFI_VARIABLE_AUTHENTICATED_WRITE_ACCESS = 0x10;
inline constexpr UINT32 EFI_VARIABLE_TIME_BASED_AUTHENTICATED_WRITE_ACCESS = 0x20;
inline constexpr UINT32 EFI_VARIABLE_APPEND_WRITE = 0x40;

enum EFI_RESET_TYPE : UINT32 { EfiResetCold, EfiResetWarm, EfiResetShutdown, EfiResetPlatformSpecific };

inline constexpr UINT32 CAPSULE_FLAGS_PERSIST_ACROSS_RESET = 0x00010000;
inline constexpr UINT32 CAPSULE_FLAGS_POPULATE_SYSTEM_TABLE = 0x00020000;
inline constexpr UINT32 CAPSULE_FLAGS_INITIATE_RESET = 0x00040000;

struct EFI_CAPSULE_HEADER {
  EFI_GUID CapsuleGuid;
  UINT32 HeaderSize;
  UINT32 Flags;
  UINT32 CapsuleImageSize;
};
static_assert(sizeof(EFI_CAPSULE_HEADER) == 28);

inline constexpr UINT64 EFI_RUNTIME_SERVICES_SIGNATURE = 0x56524553544e5552;
inline constexpr UINT32 EFI_RUNTIME_SERVICES_REVISION = EFI_SPECIFICATION_VERSION;

struct EFI_RUNTIME_SERVICES {
  EFI_TABLE_HEADER Hdr;

  EFI_STATUS(EFIAPI* GetTime)(EFI_TIME* time, EFI_TIME_CAPABILITIES* capabilities);
  EFI_STATUS(EFIAPI* SetTime)(const EFI_TIME* time);
  EFI_STATUS(EFIAPI* GetWakeupTime)(BOOLEAN* enabled, BOOLEAN* pending, EFI_TIME* time);
  EFI_STATUS(EFIAPI* SetWakeupTime)(BOOLEAN enable, const EFI_TIME* time);

  EFI_STATUS(EFIAPI* SetVirtualAddressMap)(UINTN map_size, UINTN descriptor_size, UINT32 descriptor_version,
                                           const EFI_MEMORY_DESCRIPTOR* map);
  EFI_STATUS(EFIAPI* ConvertPointer)(UINTN debug_disposition, void** address);

  EFI_STATUS(EFIAPI* GetVariable)(const CHAR16* name, const EFI_GUID* vendor, UINT32* attributes, UINTN* data_size,
                                  void* data);
  EFI_STATUS(EFIAPI* GetNextVariableName)(UINTN* name_size, CHAR16* name, EFI_GUID* vendor);
  EFI_STATUS(EFIAPI* SetVariable)(const CHAR16* name, const EFI_GUID* vendor, UINT32 attributes, UINTN data_size,
                                  const void* data);

  EFI_STATUS(EFIAPI* GetNextHighMonotonicCount)(UINT32* high_count);
  void(EFIAPI* ResetSystem)(EFI_RESET_TYPE type, EFI_STATUS status, UINTN data_size, const void* data);

  EFI_STATUS(EFIAPI* UpdateCapsule)(EFI_CAPSULE_HEADER* const* capsules, UINTN count,
                                    EFI_PHYSICAL_ADDRESS scatter_gather_list);
  EFI_STATUS(EFIAPI* QueryCapsuleCapabilities)(EFI_CAPSULE_HEADER* const* capsules, UINTN count, UINT64* maximum_size,
                                               EFI_RESET_TYPE* reset_type);

  EFI_STATUS(EFIAPI* QueryVariableInfo)(UINT32 attributes, UINT64* maximum_storage, UINT64* remaining_storage,
                                        UINT64* maximum_variable_size);
};
static_assert(offsetof(EFI_RUNTIME_SERVICES, GetVariable) == 72);
static_assert(sizeof(EFI_RUNTIME_SERVICES) == 136);

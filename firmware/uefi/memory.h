// Memory types, page allocation and the descriptors of the memory map.
#pragma once

#include "uefi/base.h"

inline constexpr UINTN EFI_PAGE_SHIFT = 12;
inline constexpr UINTN EFI_PAGE_SIZE = UINTN{1} << EFI_PAGE_SHIFT;
inline constexpr UINTN EFI_PAGE_MASK = EFI_PAGE_SIZE - 1;

constexpr UINTN EFI_SIZE_TO_PAGES(UINTN size) {
  return (size >> EFI_PAGE_SHIFT) + ((size & EFI_PAGE_MASK) != 0 ? 1 : 0);
}
constexpr UINTN EFI_PAGES_TO_SIZE(UINTN pages) { return pages << EFI_PAGE_SHIFT; }

enum EFI_ALLOCATE_TYPE : UINT32 { AllocateAnyPages, AllocateMaxAddress, AllocateAddress, MaxAllocateType };

enum EFI_MEMORY_TYPE : UINT32 {
  EfiReservedMemoryType,
  EfiLoaderCode,
  EfiLoaderData,
  EfiBootServicesCode,
  EfiBootServicesData,
  EfiRuntimeServicesCode,
  EfiRuntimeServicesData,
  EfiConventionalMemory,
  EfiUnusableMemory,
  EfiACPIReclaimMemory,
  EfiACPIMemoryNVS,
  EfiMemoryMappedIO,
  EfiMemoryMappedIOPortSpace,
  EfiPalCode,
  EfiPersistentMemory,
  EfiUnacceptedMemoryType,
  EfiMaxMemoryType,
};

inline constexpr UINT64 EFI_MEMORY_UC = 0x1;
inline constexpr UINT64 EFI_MEMORY_WC = 0x2;
inline constexpr UINT64 EFI_MEMORY_WT = 0x4;
inline constexpr UINT64 EFI_MEMORY_WB = 0x8;
inline constexpr UINT64 EFI_MEMORY_UCE = 0x10;
inline constexpr UINT64 EFI_MEMORY_WP = 0x1000;
inline constexpr UINT64 EFI_MEMORY_RP = 0x2000;
inline constexpr UINT64 EFI_MEMORY_XP = 0x4000;
inline constexpr UINT64 EFI_MEMORY_NV = 0x8000;
inline constexpr UINT64 EFI_MEMORY_MORE_RELIABLE = 0x10000;
inline constexpr UINT64 EFI_MEMORY_RO = 0x20000;
inline constexpr UINT64 EFI_MEMORY_RUNTIME = 0x8000000000000000;

inline constexpr UINT32 EFI_MEMORY_DESCRIPTOR_VERSION = 1;

// The memory map's stride is what GetMemoryMap reports, which may be more than this size.
struct EFI_MEMORY_DESCRIPTOR {
  UINT32 Type;
  EFI_PHYSICAL_ADDRESS PhysicalStart;
  EFI_VIRTUAL_ADDRESS VirtualStart;
  UINT64 NumberOfPages;
  UINT64 Attribute;
};
static_assert(sizeof(EFI_MEMORY_DESCRIPTOR) == 40);

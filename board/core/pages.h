// The board's RAM, which is mapped at the addresses that the memory map reports, and the services for its pages.
#pragma once

#include <span>

#include "board/core/account.h"
#include "uefi/boot_services.h"

namespace board {

// Below 4 GiB, and below the address sanitizer's shadow memory.
inline constexpr EFI_PHYSICAL_ADDRESS kRamBase = 0x40000000;
inline constexpr size_t kRamSize = size_t{512} << 20;
inline constexpr UINT32 kFirstVendorMemoryType = 0x70000000;

// Maps fresh RAM and fills in AllocatePages, FreePages and GetMemoryMap.
void StartPages(EFI_BOOT_SERVICES& services);
void StopPages();

// Pages for the core itself, which are charged to nobody and which FreePages refuses. Empty if there is no room.
std::span<uint8_t> TakePages(EFI_MEMORY_TYPE type, size_t bytes);
std::span<uint8_t> TakePagesAt(EFI_MEMORY_TYPE type, size_t bytes, EFI_PHYSICAL_ADDRESS address);
void ReturnPages(std::span<uint8_t> pages);
// For a caller about to write all of `pages`: the host maps them in one call, which costs less than a fault for each.
void PreparePages(std::span<uint8_t> pages);

// A type that AllocatePool and AllocatePages may be asked for.
constexpr bool IsAllocatable(EFI_MEMORY_TYPE type) {
  return (type < EfiPersistentMemory && type != EfiConventionalMemory) || type >= kFirstVendorMemoryType;
}

// Charges the allocated pages that hold `address` to the account that they have been handed to. False if no
// allocation of AllocatePages holds it.
bool TransferPages(const void* address, Account& new_owner);

// Changes whenever the memory map does.
UINTN MemoryMapKey();

// Like mmap, but exactly at `address`. Ends the process if the host has something else there.
void MapFixed(uintptr_t address, size_t size, int protection);

}  // namespace board

#include "lib/base/pool.h"

#include "lib/base/tables.h"

void* PoolAllocOfType(EFI_MEMORY_TYPE type, size_t size) {
  void* block = nullptr;
  return EFI_ERROR(gBS->AllocatePool(type, size, &block)) ? nullptr : block;
}

void* PoolAllocZeroedOfType(EFI_MEMORY_TYPE type, size_t size) {
  void* block = PoolAllocOfType(type, size);
  return block != nullptr ? __builtin_memset(block, 0, size) : nullptr;
}

void* PoolAllocCopyOfType(EFI_MEMORY_TYPE type, size_t size, const void* buffer) {
  ASSERT(buffer != nullptr);
  ASSERT(size <= UINTPTR_MAX - reinterpret_cast<uintptr_t>(buffer) + 1);
  void* block = PoolAllocOfType(type, size);
  return block != nullptr ? __builtin_memcpy(block, buffer, size) : nullptr;
}

void* PoolReallocOfType(EFI_MEMORY_TYPE type, size_t old_size, size_t new_size, void* old_buffer) {
  void* block = PoolAllocZeroedOfType(type, new_size);
  if (block != nullptr && old_buffer != nullptr) {
    __builtin_memcpy(block, old_buffer, old_size < new_size ? old_size : new_size);
    PoolRelease(old_buffer);
  }
  return block;
}

void PoolRelease(const void* buffer) { ASSERT_EFI_ERROR(gBS->FreePool(const_cast<void*>(buffer))); }

Result<Pages> Pages::Allocate(EFI_MEMORY_TYPE type, size_t size, EFI_PHYSICAL_ADDRESS highest) {
  const size_t count = size == 0 ? 1 : PagesFor(size);
  Pages pages;
  pages.address_ = highest;
  TRY(gBS->AllocatePages(highest == UINT64_MAX ? AllocateAnyPages : AllocateMaxAddress, type, count, &pages.address_));
  pages.count_ = count;
  return pages;
}

void Pages::Truncate(size_t size) {
  const size_t kept = PagesFor(size);
  if (kept >= count_) return;
  ASSERT_EFI_ERROR(gBS->FreePages(address_ + kept * kPageSize, count_ - kept));
  count_ = kept;
}

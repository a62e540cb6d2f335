// The pool services.
#pragma once

#include <cstring>
#include <span>

#include "board/core/account.h"
#include "uefi/boot_services.h"

namespace board {

// Fills in AllocatePool and FreePool.
void StartPool(EFI_BOOT_SERVICES& services);
void StopPool();

// AllocatePool on behalf of `owner`. Null when there is no memory, or when this request is the one that must fail.
void* AllocateFor(Account& owner, size_t size, EFI_MEMORY_TYPE type = EfiBootServicesData);

// A copy of `items` in pool that `owner` will free.
template <typename T>
T* CopyFor(Account& owner, std::span<const T> items) {
  auto* copy = static_cast<T*>(AllocateFor(owner, items.size_bytes()));
  if (copy != nullptr && !items.empty()) std::memcpy(copy, items.data(), items.size_bytes());
  return copy;
}

// Charges a block to the account that it has been handed to. False if `buffer` is not a block.
bool TransferPool(void* buffer, Account& new_owner);

// In the sanitized board, prints the stack that allocated each block of `owner`.
void TracePool(const Account& owner);

}  // namespace board

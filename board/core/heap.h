// The two places where pool can live. Both remember the size and the owner of each block, and know a pointer that is
// not a block.
#pragma once

#include <array>
#include <map>
#include <vector>

#include "board/core/account.h"
#include "uefi/memory.h"

namespace board {

struct PoolBlock {
  Account* owner;
  uint32_t size;
};

// Pool in the board's RAM, as on real firmware. Small blocks come in sizes that are powers of two, each size with a
// free list for each memory type; a large block has pages to itself. In the firmware's calling convention, as the pool
// services are: a block taken from a list or put back costs no saving of vector registers.
class RamHeap {
 public:
  void* EFIAPI Allocate(EFI_MEMORY_TYPE type, PoolBlock block);
  PoolBlock* EFIAPI Find(void* buffer);
  void EFIAPI Free(void* buffer);

 private:
  static constexpr size_t kSizeClasses = 10;

  struct Header;
  using FreeLists = std::array<Header*, kSizeClasses>;

  static bool Refill(Header*& list, EFI_MEMORY_TYPE type, size_t block_size);
  // Apart, and in the same convention, so that only these rarer paths save the vector registers.
  [[gnu::noinline]] void* EFIAPI AllocateFromPages(EFI_MEMORY_TYPE type, PoolBlock block, size_t size_class);
  [[gnu::noinline]] static void EFIAPI FreeLarge(Header* header);
  static void* Hand(Header* header, PoolBlock block);

  FreeLists boot_services_data_{};
  std::map<EFI_MEMORY_TYPE, FreeLists> other_types_;
};

// The blocks of the host's heap by their keys, in one table that is open-addressed: a node of the host's heap for each
// block, as a hash map keeps, would double the host's allocations that each pool allocation costs. A key is never 0.
class BlockTable {
 public:
  // Until the next Insert or Erase.
  PoolBlock* Find(uintptr_t key);
  void Insert(uintptr_t key, PoolBlock block);
  // Of a key that is in the table: the pool frees only what it has found.
  PoolBlock Erase(uintptr_t key);

  template <typename Visit>
  void ForEach(Visit visit) const {
    for (const Slot& slot : slots_) {
      if (slot.key != 0) visit(slot.key, slot.block);
    }
  }

 private:
  struct Slot {
    uintptr_t key = 0;
    PoolBlock block = {};
  };

  size_t Home(uintptr_t key) const;
  void Grow();

  std::vector<Slot> slots_ = std::vector<Slot>(1024);  // a power of two, and at most half full
  size_t count_ = 0;
};

// Pool on the host's heap, where the address sanitizer sees each overrun and use after free, and can tell where the
// block was allocated and freed.
class HostHeap {
 public:
  HostHeap() = default;
  HostHeap(const HostHeap&) = delete;
  HostHeap& operator=(const HostHeap&) = delete;
  ~HostHeap();

  void* Allocate(EFI_MEMORY_TYPE type, PoolBlock block);
  PoolBlock* Find(void* buffer);
  void Free(void* buffer);

  std::vector<void*> BlocksOf(const Account& owner) const;

 private:
  // The keys don't look like pointers, so that the leak sanitizer finds the blocks that nothing else points to.
  static uintptr_t KeyOf(void* buffer) { return ~reinterpret_cast<uintptr_t>(buffer); }
  static void* BufferOf(uintptr_t key) { return reinterpret_cast<void*>(~key); }

  BlockTable blocks_;
  size_t total_bytes_ = 0;
};

}  // namespace board

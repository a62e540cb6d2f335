// The two places where pool can live. Both remember the size and the owner of each block, and know a pointer that is
// not a block.
#pragma once

#include <array>
#include <bit>
#include <map>
#include <vector>

#include "board/core/account.h"
#include "board/core/pages.h"
#include "uefi/memory.h"

namespace board {

struct PoolBlock {
  Account* owner;
  uint32_t size;
};

// Pool in the board's RAM, as on real firmware. Small blocks come in sizes that are powers of two, each size with a
// free list for each memory type; a large block has pages to itself. In the firmware's calling convention, as the pool
// services are: a block taken from a list or put back costs no saving of vector registers, and no call.
class RamHeap {
 public:
  void* EFIAPI Allocate(EFI_MEMORY_TYPE type, PoolBlock block);
  PoolBlock* EFIAPI Find(void* buffer);
  void EFIAPI Free(void* buffer);

 private:
  static constexpr size_t kSizeClasses = 10;
  static constexpr size_t kSmallestBlock = 64;
  static constexpr uintptr_t kSealKey = 0x6c6f6f70'7876726f;

  struct Header {
    PoolBlock block;
    union {
      Header** home;  // In use: the free list to go back to, or null for a large block.
      Header* next;   // Free: the rest of that list.
    };
    uintptr_t seal;  // Seal() while in use. It depends on the address, so a copy of a header is no header.

    uintptr_t Seal() const { return reinterpret_cast<uintptr_t>(this) ^ kSealKey; }
    static Header* Of(void* buffer) { return static_cast<Header*>(buffer) - 1; }
  };
  using FreeLists = std::array<Header*, kSizeClasses>;

  static bool Refill(Header*& list, EFI_MEMORY_TYPE type, size_t block_size);
  // Apart, and in the same convention, so that only these rarer paths save the vector registers.
  [[gnu::noinline]] void* EFIAPI AllocateFromPages(EFI_MEMORY_TYPE type, PoolBlock block, size_t size_class);
  [[gnu::noinline]] static void EFIAPI FreeLarge(Header* header);
  static void* Hand(Header* header, PoolBlock block) {
    header->block = block;
    header->seal = header->Seal();
    return header + 1;
  }

  FreeLists boot_services_data_{};
  std::map<EFI_MEMORY_TYPE, FreeLists> other_types_;
};

// A small block of boot-services data whose list has one, which is nearly every block, calls nothing.
inline void* EFIAPI RamHeap::Allocate(EFI_MEMORY_TYPE type, PoolBlock block) {
  const auto size_class = static_cast<size_t>(std::bit_width((sizeof(Header) + block.size - 1) / kSmallestBlock));
  if (type != EfiBootServicesData || size_class >= kSizeClasses || boot_services_data_[size_class] == nullptr) {
    return AllocateFromPages(type, block, size_class);
  }
  Header*& list = boot_services_data_[size_class];
  Header* header = list;
  list = header->next;
  header->home = &list;
  return Hand(header, block);
}

inline PoolBlock* EFIAPI RamHeap::Find(void* buffer) {
  const uintptr_t offset = reinterpret_cast<uintptr_t>(buffer) - sizeof(Header) - kRamBase;
  if (offset >= kRamSize || offset % kSmallestBlock != 0) return nullptr;
  Header* header = Header::Of(buffer);
  return header->seal == header->Seal() ? &header->block : nullptr;
}

inline void EFIAPI RamHeap::Free(void* buffer) {
  Header* header = Header::Of(buffer);
  header->seal = 0;
  Header** list = header->home;
  if (list == nullptr) return FreeLarge(header);
  header->next = *list;
  *list = header;
}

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

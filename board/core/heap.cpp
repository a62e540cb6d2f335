#include "board/core/heap.h"

#include <bit>
#include <cstdlib>

#include "board/core/pages.h"
#include "board/core/sanitizer.h"

namespace board {
namespace {

constexpr size_t kChunkSize = size_t{64} << 10;

}  // namespace

bool RamHeap::Refill(Header*& list, EFI_MEMORY_TYPE type, size_t block_size) {
  // A page at a time keeps the small sizes from touching memory that they may never need.
  const std::span<uint8_t> chunk = TakePages(type, block_size < EFI_PAGE_SIZE ? EFI_PAGE_SIZE : kChunkSize);
  for (size_t offset = 0; offset < chunk.size(); offset += block_size) {
    auto* header = reinterpret_cast<Header*>(&chunk[offset]);
    header->seal = 0;
    header->next = list;
    list = header;
  }
  return !chunk.empty();
}

void* EFIAPI RamHeap::AllocateFromPages(EFI_MEMORY_TYPE type, PoolBlock block, size_t size_class) {
  Header* header = nullptr;
  if (size_class < kSizeClasses) {
    Header*& list = (type == EfiBootServicesData ? boot_services_data_ : other_types_[type])[size_class];
    if (list == nullptr && !Refill(list, type, kSmallestBlock << size_class)) return nullptr;
    header = list;
    list = header->next;
    header->home = &list;
  } else {
    header = reinterpret_cast<Header*>(TakePages(type, sizeof(Header) + block.size).data());
    if (header == nullptr) return nullptr;
    header->home = nullptr;
  }
  return Hand(header, block);
}

void EFIAPI RamHeap::FreeLarge(Header* header) {
  ReturnPages({reinterpret_cast<uint8_t*>(header), sizeof(Header) + header->block.size});
}

// The keys are addresses, whose low bits are alike, so the high bits of their product with this odd number spread
// them over the table.
size_t BlockTable::Home(uintptr_t key) const {
  return static_cast<size_t>((key * 0x9e3779b97f4a7c15) >> (64 - std::countr_zero(slots_.size())));
}

PoolBlock* BlockTable::Find(uintptr_t key) {
  const size_t mask = slots_.size() - 1;
  for (size_t index = Home(key);; index = (index + 1) & mask) {
    Slot& slot = slots_[index];
    if (slot.key == key) return &slot.block;
    if (slot.key == 0) return nullptr;
  }
}

void BlockTable::Insert(uintptr_t key, PoolBlock block) {
  if (2 * (count_ + 1) > slots_.size()) Grow();
  const size_t mask = slots_.size() - 1;
  size_t index = Home(key);
  while (slots_[index].key != 0) index = (index + 1) & mask;
  slots_[index] = {key, block};
  ++count_;
}

// Moves each later key of the same run back into the gap if the gap lies between that key's home and where it is, so
// that a look-up still meets every key before it meets an empty slot.
PoolBlock BlockTable::Erase(uintptr_t key) {
  const size_t mask = slots_.size() - 1;
  size_t gap = Home(key);
  while (slots_[gap].key != key) {
    if (slots_[gap].key == 0) std::abort();
    gap = (gap + 1) & mask;
  }
  const PoolBlock erased = slots_[gap].block;
  for (size_t index = (gap + 1) & mask; slots_[index].key != 0; index = (index + 1) & mask) {
    const size_t home = Home(slots_[index].key);
    // How far each is past the home, along the run.
    if (((index - home) & mask) >= ((index - gap) & mask)) {
      slots_[gap] = slots_[index];
      gap = index;
    }
  }
  slots_[gap] = {};
  --count_;
  return erased;
}

void BlockTable::Grow() {
  std::vector<Slot> old(2 * slots_.size());
  old.swap(slots_);
  count_ = 0;
  for (const Slot& slot : old) {
    if (slot.key != 0) Insert(slot.key, slot.block);
  }
}

HostHeap::~HostHeap() {
  blocks_.ForEach([](uintptr_t key, const PoolBlock&) { std::free(BufferOf(key)); });
}

void* HostHeap::Allocate(EFI_MEMORY_TYPE /*type*/, PoolBlock block) {
  if (block.size > kRamSize - total_bytes_) return nullptr;
  void* buffer = std::malloc(block.size);
  if (buffer == nullptr) return nullptr;
  // The sanitizer lets an empty block have one byte.
  if (block.size == 0) ASAN_POISON_MEMORY_REGION(buffer, 1);
  blocks_.Insert(KeyOf(buffer), block);
  total_bytes_ += block.size;
  return buffer;
}

PoolBlock* HostHeap::Find(void* buffer) { return blocks_.Find(KeyOf(buffer)); }

void HostHeap::Free(void* buffer) {
  total_bytes_ -= blocks_.Erase(KeyOf(buffer)).size;
  std::free(buffer);
}

std::vector<void*> HostHeap::BlocksOf(const Account& owner) const {
  std::vector<void*> owned;
  blocks_.ForEach([&](uintptr_t key, const PoolBlock& block) {
    if (block.owner == &owner) owned.push_back(BufferOf(key));
  });
  return owned;
}

}  // namespace board

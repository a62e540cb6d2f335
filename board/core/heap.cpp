#include "board/core/heap.h"

#include <bit>
#include <cstdlib>

#include "board/core/pages.h"
#include "board/core/sanitizer.h"

namespace board {
namespace {

constexpr size_t kSmallestBlock = 64;
constexpr size_t kChunkSize = size_t{64} << 10;
constexpr uintptr_t kSealKey = 0x6c6f6f70'7876726f;

}  // namespace

struct RamHeap::Header {
  PoolBlock block;
  union {
    Header** home;  // In use: the free list to go back to, or null for a large block.
    Header* next;   // Free: the rest of that list.
  };
  uintptr_t seal;  // Seal() while in use. It depends on the address, so a copy of a header is no header.

  uintptr_t Seal() const { return reinterpret_cast<uintptr_t>(this) ^ kSealKey; }
  static Header* Of(void* buffer) { return static_cast<Header*>(buffer) - 1; }
};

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

void* RamHeap::Hand(Header* header, PoolBlock block) {
  header->block = block;
  header->seal = header->Seal();
  return header + 1;
}

// A small block of boot-services data whose list has one, which is nearly every block, calls nothing.
void* EFIAPI RamHeap::Allocate(EFI_MEMORY_TYPE type, PoolBlock block) {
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

PoolBlock* EFIAPI RamHeap::Find(void* buffer) {
  const uintptr_t offset = reinterpret_cast<uintptr_t>(buffer) - sizeof(Header) - kRamBase;
  if (offset >= kRamSize || offset % kSmallestBlock != 0) return nullptr;
  Header* header = Header::Of(buffer);
  return header->seal == header->Seal() ? &header->block : nullptr;
}

void EFIAPI RamHeap::Free(void* buffer) {
  Header* header = Header::Of(buffer);
  header->seal = 0;
  Header** list = header->home;
  if (list == nullptr) return FreeLarge(header);
  header->next = *list;
  *list = header;
}

void EFIAPI RamHeap::FreeLarge(Header* header) {
  ReturnPages({reinterpret_cast<uint8_t*>(header), sizeof(Header) + header->block.size});
}

HostHeap::~HostHeap() {
  for (const auto& [key, block] : blocks_) std::free(BufferOf(key));
}

void* HostHeap::Allocate(EFI_MEMORY_TYPE /*type*/, PoolBlock block) {
  if (block.size > kRamSize - total_bytes_) return nullptr;
  void* buffer = std::malloc(block.size);
  if (buffer == nullptr) return nullptr;
  // The sanitizer lets an empty block have one byte.
  if (block.size == 0) ASAN_POISON_MEMORY_REGION(buffer, 1);
  blocks_.emplace(KeyOf(buffer), block);
  total_bytes_ += block.size;
  return buffer;
}

PoolBlock* HostHeap::Find(void* buffer) {
  const auto found = blocks_.find(KeyOf(buffer));
  return found == blocks_.end() ? nullptr : &found->second;
}

void HostHeap::Free(void* buffer) {
  total_bytes_ -= blocks_.extract(KeyOf(buffer)).mapped().size;
  std::free(buffer);
}

std::vector<void*> HostHeap::BlocksOf(const Account& owner) const {
  std::vector<void*> owned;
  for (const auto& [key, block] : blocks_) {
    if (block.owner == &owner) owned.push_back(BufferOf(key));
  }
  return owned;
}

}  // namespace board

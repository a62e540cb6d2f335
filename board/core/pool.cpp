#include "board/core/pool.h"

#include <algorithm>
#include <memory>
#include <type_traits>

#include "board/core/device.h"
#include "board/core/events.h"
#include "board/core/heap.h"
#include "board/core/hex.h"
#include "board/core/pages.h"
#include "board/core/report.h"
#include "board/core/sanitizer.h"
#include "uefi/status.h"

namespace board {
namespace {

using Heap = std::conditional_t<kSanitized, HostHeap, RamHeap>;
std::unique_ptr<Heap> gHeap;

void Charge(const PoolBlock& block) {
  Account& owner = *block.owner;
  ++owner.held.pool_blocks;
  owner.held.pool_bytes += block.size;
  owner.peak_pool_bytes = std::max(owner.peak_pool_bytes, owner.held.pool_bytes);
}

void Refund(const PoolBlock& block) {
  --block.owner->held.pool_blocks;
  block.owner->held.pool_bytes -= block.size;
}

// The pool services are the busiest of all: a line of a script takes a dozen blocks. Everything that they call on their
// way keeps to the firmware's calling convention, so that they save no vector registers but on a rare path.
[[gnu::always_inline]] inline void* EFIAPI Allocate(Account& owner, size_t size, EFI_MEMORY_TYPE type) {
  NoteProgress();
  if (!AdmitAllocation(owner) || size > kRamSize) return nullptr;
  const PoolBlock block{&owner, static_cast<uint32_t>(size)};
  void* buffer = gHeap->Allocate(type, block);
  if (buffer != nullptr) Charge(block);
  return buffer;
}

EFI_STATUS EFIAPI AllocatePool(EFI_MEMORY_TYPE type, UINTN size, void** buffer) {
  CheckTpl(TPL_NOTIFY, "AllocatePool");
  if (buffer == nullptr || !IsAllocatable(type)) return EFI_INVALID_PARAMETER;
  *buffer = Allocate(AccountAt(__builtin_return_address(0)), size, type);
  return *buffer != nullptr ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
}

[[gnu::cold, gnu::noinline]] EFI_STATUS EFIAPI RefuseFree(void* buffer) {
  ReportMisuse("FreePool of " + Hex(buffer) + ", which is not allocated");
  return EFI_INVALID_PARAMETER;
}

EFI_STATUS EFIAPI FreePool(void* buffer) {
  CheckTpl(TPL_NOTIFY, "FreePool");
  const PoolBlock* block = gHeap->Find(buffer);
  if (block == nullptr) return RefuseFree(buffer);
  Refund(*block);
  gHeap->Free(buffer);
  return EFI_SUCCESS;
}

// A template, so that the other board links without the sanitizer's library.
template <typename Blocks>
void TraceBlocks(const Blocks& blocks, const Account& owner) {
  if constexpr (std::is_same_v<Blocks, HostHeap>) {
    for (void* buffer : blocks.BlocksOf(owner)) __asan_describe_address(buffer);
  }
}

}  // namespace

void StartPool(EFI_BOOT_SERVICES& services) {
  gHeap = std::make_unique<Heap>();
  services.AllocatePool = AllocatePool;
  services.FreePool = FreePool;
}

void StopPool() { gHeap.reset(); }

void* AllocateFor(Account& owner, size_t size, EFI_MEMORY_TYPE type) { return Allocate(owner, size, type); }

void* AllocateForCaller(size_t size) { return AllocateFor(AccountAt(CallingAddress()), size); }

bool TransferPool(void* buffer, Account& new_owner) {
  PoolBlock* block = gHeap->Find(buffer);
  if (block == nullptr) return false;
  Refund(*block);
  block->owner = &new_owner;
  Charge(*block);
  return true;
}

void TracePool(const Account& owner) { TraceBlocks(*gHeap, owner); }

}  // namespace board

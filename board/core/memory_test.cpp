/*
 * Exercises the page services, the pool services, RamHeap and BlockTable. The page tests go
 * through gBS and then read the result back from the memory map, using the fixture's helpers. The
 * last two tests drive their class directly with random steps from a fixed seed, so that a failure
 * repeats, and compare it with a simple record of what it should hold.
 */
#include <cstring>
#include <map>
#include <random>

#include "board/core/core_test.h"
#include "board/core/heap.h"
#include "board/core/pages.h"
#include "lib/base/vector.h"
#include "tests/support/leaks.h"

namespace board {
namespace {

class MemoryTest : public CoreTest {
 protected:
  // Asks twice, as a loader does: the first call, with no room, reports the size and the stride,
  // and the second fills the buffer. The entries are copied one by one because the stride is
  // larger than the structure, so the buffer can't be read as an array of it.
  static std::vector<EFI_MEMORY_DESCRIPTOR> Map() {
    UINTN size = 0, key = 0, stride = 0;
    UINT32 version = 0;
    EXPECT_EQ(gBS->GetMemoryMap(&size, nullptr, &key, &stride, &version), EFI_BUFFER_TOO_SMALL);
    EXPECT_GT(stride, sizeof(EFI_MEMORY_DESCRIPTOR));
    std::vector<uint8_t> bytes(size);
    EXPECT_EQ(gBS->GetMemoryMap(&size, reinterpret_cast<EFI_MEMORY_DESCRIPTOR*>(bytes.data()), &key, &stride, &version),
              EFI_SUCCESS);
    std::vector<EFI_MEMORY_DESCRIPTOR> map(size / stride);
    for (size_t i = 0; i < map.size(); ++i) std::memcpy(&map[i], &bytes[i * stride], sizeof(map[i]));
    return map;
  }

  static UINT32 TypeAt(EFI_PHYSICAL_ADDRESS address) {
    for (const EFI_MEMORY_DESCRIPTOR& range : Map()) {
      // The subtraction is unsigned: an address below the range wraps to a huge number, so one
      // comparison tests both bounds.
      if (address - range.PhysicalStart < EFI_PAGES_TO_SIZE(range.NumberOfPages)) return range.Type;
    }
    // Stands for an address that no range holds.
    return EfiMaxMemoryType;
  }
};

TEST_F(MemoryTest, PagesSplitAndMergeInTheMap) {
  const size_t ranges = Map().size();
  // The limit is the last byte that may be used, here the end of page 0x10. Three pages that end
  // at offset 0x11000 start at 0xE000.
  EFI_PHYSICAL_ADDRESS start = kRamBase + 0x10FFF;
  ASSERT_EQ(gBS->AllocatePages(AllocateMaxAddress, EfiACPIMemoryNVS, 3, &start), EFI_SUCCESS);
  EXPECT_EQ(start, kRamBase + 0xE000);
  std::memset(reinterpret_cast<void*>(start), 1, EFI_PAGES_TO_SIZE(3));

  EFI_PHYSICAL_ADDRESS middle = start + EFI_PAGE_SIZE;
  EXPECT_EQ(gBS->AllocatePages(AllocateAddress, EfiLoaderData, 1, &middle), EFI_NOT_FOUND);
  // Freeing the middle page splits the allocation in two, with a hole between the parts.
  EXPECT_EQ(gBS->FreePages(middle, 1), EFI_SUCCESS);
  EXPECT_EQ(TypeAt(start), EfiACPIMemoryNVS);
  EXPECT_EQ(TypeAt(middle), EfiConventionalMemory);
  // The hole makes the whole range invalid, and the two pages around it stay allocated, as the
  // count of 3 below confirms.
  EXPECT_EQ(gBS->FreePages(start, 3), EFI_NOT_FOUND);
  ExpectMisuse("not allocated");

  // The hole is one page long, so a second page would run into the part that is still in use.
  EXPECT_EQ(gBS->AllocatePages(AllocateAddress, EfiLoaderData, 2, &middle), EFI_NOT_FOUND);
  EXPECT_EQ(gBS->AllocatePages(AllocateAddress, EfiLoaderData, 1, &middle), EFI_SUCCESS);
  EXPECT_EQ(FirmwareUsage().pages, 3u);
  // One call frees three neighbouring allocations of two types.
  EXPECT_EQ(gBS->FreePages(start, 3), EFI_SUCCESS);
  EXPECT_EQ(Map().size(), ranges);
  EXPECT_EQ(FirmwareUsage(), Usage{});

  // These 100 pages take in the ones just freed, so the call succeeds only if those merged with
  // their neighbours into one free range.
  start = kRamBase;
  EXPECT_EQ(gBS->AllocatePages(AllocateAddress, EfiLoaderData, 100, &start), EFI_SUCCESS);
}

TEST_F(MemoryTest, RefusesWhatItCannotGive) {
  // The highest usable address lies just below the RAM, so no page fits under it.
  EFI_PHYSICAL_ADDRESS address = kRamBase - 1;
  void* buffer = nullptr;
  EXPECT_EQ(gBS->AllocatePages(AllocateMaxAddress, EfiLoaderData, 1, &address), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(gBS->AllocatePages(AllocateAnyPages, EfiLoaderData, SIZE_MAX, &address), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(gBS->AllocatePages(AllocateAnyPages, EfiConventionalMemory, 1, &address), EFI_INVALID_PARAMETER);
  EXPECT_EQ(gBS->AllocatePool(EfiLoaderData, SIZE_MAX, &buffer), EFI_OUT_OF_RESOURCES);
  // EFI_NOT_FOUND, not EFI_INVALID_PARAMETER: the address is well formed, but its page was not
  // given out by AllocatePages.
  EXPECT_EQ(gBS->FreePages(reinterpret_cast<EFI_PHYSICAL_ADDRESS>(gST), 1), EFI_NOT_FOUND);
  ExpectMisuse("FreePages");
}

TEST_F(MemoryTest, AnEmptyBlockIsFreedOnce) {
  void* buffer = nullptr;
  // A block of no bytes still has an address of its own, which must be known to FreePool until it
  // is freed.
  ASSERT_EQ(gBS->AllocatePool(EfiBootServicesData, 0, &buffer), EFI_SUCCESS);
  EXPECT_EQ(gBS->FreePool(buffer), EFI_SUCCESS);
  EXPECT_EQ(gBS->FreePool(buffer), EFI_INVALID_PARAMETER);
  ExpectMisuse("FreePool");
}

TEST_F(MemoryTest, EachAllocationCanBeMadeToFail) {
  size_t runs = 0;
  ExpectCleanFailureOfEachAllocation([&]() -> Result<void> {
    ++runs;
    const Owned<int> number = TRY(Make<int>());
    const Pages pages = TRY(Pages::Allocate(EfiLoaderData, 1));
    return {};
  });
  // Two allocations make three runs: one in which each of them fails, and one in which both
  // succeed.
  EXPECT_EQ(runs, 3u);
}

// The heap of the release board, which the other tests, being sanitized, never reach.
TEST_F(MemoryTest, RamHeapKeepsBlocksApartAndKnowsThem) {
  RamHeap heap;
  std::mt19937 random(1);
  std::vector<std::span<uint8_t>> blocks(200);
  for (int round = 0; round < 3000; ++round) {
    const size_t index = random() % blocks.size();
    std::span<uint8_t>& block = blocks[index];
    if (block.data() != nullptr) {
      ASSERT_EQ(block.size(), heap.Find(block.data())->size);
      // The first and last bytes hold the slot's index, which is below 200 and so fits a byte. A
      // block that overlapped another would have had them overwritten.
      ASSERT_TRUE(block.empty() || (block.front() == index && block.back() == index));
      EXPECT_EQ(heap.Find(block.data() + 8), nullptr);
      heap.Free(block.data());
      // The pages of a large block are now poisoned.
      if (block.size() < EFI_PAGE_SIZE) EXPECT_EQ(heap.Find(block.data()), nullptr);
    }
    // The bound is a random power of two, which favours small sizes but reaches 131071. A shift of
    // 4, for example, gives 0 to 15 bytes.
    const auto size = static_cast<uint32_t>(random() % (1u << random() % 18));
    block = {static_cast<uint8_t*>(heap.Allocate(EfiBootServicesData, {nullptr, size})), size};
    std::memset(block.data(), static_cast<int>(index), size);
  }
  EXPECT_EQ(TypeAt(reinterpret_cast<uintptr_t>(heap.Allocate(EfiRuntimeServicesData, {nullptr, 8}))),
            EfiRuntimeServicesData);
  EXPECT_EQ(heap.Find(nullptr), nullptr);
}

// Keys that crowd together, as block addresses do, taken out again in an order that breaks runs of them in the middle
// and where they wrap past the end of the table.
TEST_F(MemoryTest, BlockTableFindsEachKeyThatIsInItAndNoOther) {
  BlockTable table;
  std::mt19937 random(2);
  std::map<uintptr_t, uint32_t> expected;
  for (int round = 0; round < 20000; ++round) {
    // There are 3000 possible keys, 16 apart. A key that is drawn again is erased, so the table
    // keeps growing and shrinking.
    const uintptr_t key = ~uintptr_t{0x7f0000000000} - 16 * (random() % 3000);
    if (expected.contains(key)) {
      EXPECT_EQ(table.Erase(key).size, expected[key]);
      expected.erase(key);
    } else {
      // The round serves as the size, so an entry left over from an earlier insertion of the same
      // key shows up.
      table.Insert(key, {nullptr, static_cast<uint32_t>(round)});
      expected[key] = static_cast<uint32_t>(round);
    }
    // The full sweep is slow, so it runs in one round of 97. It also probes one key below the
    // lowest that can be inserted.
    if (round % 97 != 0) continue;
    for (uintptr_t probe = ~uintptr_t{0x7f0000000000} - 16 * 3000; probe <= ~uintptr_t{0x7f0000000000}; probe += 16) {
      const PoolBlock* found = table.Find(probe);
      ASSERT_EQ(found != nullptr, expected.contains(probe));
      if (found != nullptr) ASSERT_EQ(found->size, expected[probe]);
    }
  }
  size_t count = 0;
  // A stray key adds 1000, so that it can't make up for a missing one.
  table.ForEach([&](uintptr_t key, const PoolBlock&) { count += expected.contains(key) ? 1 : 1000; });
  EXPECT_EQ(count, expected.size());
}

}  // namespace
}  // namespace board

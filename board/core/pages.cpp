/*
 * Gives out the pages of one fixed stretch of host memory, which serves as the board's RAM. Two
 * ordered maps, one of free ranges and one of allocations, together cover all of it: Claim moves a
 * range from the first to the second, Release moves it back, and both change the map key. The boot
 * services and the core's own functions share these two steps, but only the services charge
 * accounts and signal the change. The memory map is worked out from the allocations alone.
 * StartPages has to come first, and StopPages puts everything back to its initial state.
 */
#include "board/core/pages.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "board/core/account.h"
#include "board/core/events.h"
#include "board/core/hex.h"
#include "board/core/machine.h"
#include "board/core/report.h"
#include "board/core/sanitizer.h"
#include "board/core/uart.h"
#include "uefi/status.h"

namespace board {
namespace {

using Address = EFI_PHYSICAL_ADDRESS;

constexpr Address kRamEnd = kRamBase + kRamSize;
constexpr size_t kLargeAllocation = 4 << 20;
constexpr UINT64 kRamAttributes = EFI_MEMORY_UC | EFI_MEMORY_WC | EFI_MEMORY_WT | EFI_MEMORY_WB;
// More than a descriptor, as on real firmware, so that a reader who ignores the reported stride goes wrong here too.
constexpr size_t kDescriptorStride = 48;

// The start is the key in `Ram::used`. `end` is the first address after the allocation.
struct Allocation {
  Address end;
  EFI_MEMORY_TYPE type;
  Account* owner;  // Null for the core's own pages.
};

// Each page is in exactly one of `free` and `used`. Free neighbours are merged, while allocations
// that touch stay apart, since their types and owners may differ.
struct Ram {
  std::map<Address, Address> free{{kRamBase, kRamEnd}};  // From start to end; no two ranges touch.
  std::map<Address, Allocation> used;
  // Start above end means that nothing has been poisoned yet. Release widens the span with min and
  // max.
  Address poisoned_start = kRamEnd;
  Address poisoned_end = kRamBase;
  UINTN map_key = 1;
};
Ram gRam;

uint8_t* At(Address address) { return reinterpret_cast<uint8_t*>(address); }

// The entry of `ranges` with the highest start that isn't above `address`.
template <typename Map>
auto AtOrBelow(Map& ranges, Address address) {
  // With entries at 0x1000 and 0x5000, address 0x4000 finds the first and 0xFFF finds none. The
  // entry may end before `address`, so callers check its end too.
  const auto above = ranges.upper_bound(address);
  return above == ranges.begin() ? ranges.end() : std::prev(above);
}

// `limit` is the first address that may not be used. It must be page-aligned, as the range ends
// are, for the result to be aligned too.
std::optional<Address> FindHighest(size_t size, Address limit) {
  for (auto range = gRam.free.rbegin(); range != gRam.free.rend(); ++range) {
    const Address end = std::min(range->second, limit);
    // `end` can lie below the start of the range when the limit does. Adding on the right avoids a
    // subtraction that would wrap.
    if (end >= range->first + size) return end - size;
  }
  return std::nullopt;
}

// Takes all of the range or changes nothing: every check comes before the first change.
bool Claim(Address start, size_t size, EFI_MEMORY_TYPE type, Account* owner) {
  const auto range = AtOrBelow(gRam.free, start);
  if (start % EFI_PAGE_SIZE != 0 || range == gRam.free.end()) return false;
  const Address range_end = range->second;
  // Comparing with the room that is left can't overflow, as `start + size` could.
  if (start >= range_end || size > range_end - start) return false;

  // What remains on either side stays free: taking 0x3000 to 0x5000 out of 0x1000 to 0x9000 leaves
  // 0x1000 to 0x3000 and 0x5000 to 0x9000.
  if (range->first == start) {
    gRam.free.erase(range);
  } else {
    range->second = start;
  }
  if (start + size < range_end) gRam.free.emplace(start + size, range_end);
  gRam.used.emplace(start, Allocation{start + size, type, owner});
  ++gRam.map_key;
  // The pages may still be poisoned from an earlier Release.
  ASAN_UNPOISON_MEMORY_REGION(At(start), size);
  return true;
}

// Frees a part of one allocation, or all of it.
void Release(Address start, Address end) {
  // The caller ensures that `start` lies in an allocation and that `end` doesn't pass its end.
  const auto allocation = AtOrBelow(gRam.used, start);
  // The tail is copied first, because the next step erases or shortens the entry that it comes
  // from.
  if (end < allocation->second.end) gRam.used.emplace(end, allocation->second);
  if (allocation->first == start) {
    gRam.used.erase(allocation);
  } else {
    allocation->second.end = start;
  }

  // Has to come before the merge, which moves `end` past the pages being freed.
  ASAN_POISON_MEMORY_REGION(At(start), end - start);
  gRam.poisoned_start = std::min(gRam.poisoned_start, start);
  gRam.poisoned_end = std::max(gRam.poisoned_end, end);

  // Joins the free range that follows and then the one before. If 0x1000 to 0x2000 and 0x3000 to
  // 0x5000 are free, releasing 0x2000 to 0x3000 leaves the single range 0x1000 to 0x5000.
  if (const auto after = gRam.free.extract(end)) end = after.mapped();
  const auto before = AtOrBelow(gRam.free, start);
  gRam.free[before != gRam.free.end() && before->second == start ? before->first : start] = end;
  ++gRam.map_key;
}

// A fault for each small page would be a good part of the time that it takes to load a large file, or to fill a large
// pool block.
void AdviseHugePages(Address start, size_t size) {
  if (size >= kLargeAllocation) madvise(reinterpret_cast<void*>(start), size, MADV_HUGEPAGE);
}

EFI_STATUS EFIAPI AllocatePages(EFI_ALLOCATE_TYPE how, EFI_MEMORY_TYPE type, UINTN pages, Address* memory) {
  CheckTpl(TPL_NOTIFY, "AllocatePages");
  if (memory == nullptr || how >= MaxAllocateType || !IsAllocatable(type)) return EFI_INVALID_PARAMETER;
  // The return address tells whose code made the call, so it has to be read here and not in a
  // helper.
  Account& owner = AccountAt(__builtin_return_address(0));
  if (!AdmitAllocation(owner)) return EFI_OUT_OF_RESOURCES;

  const EFI_STATUS no_room = how == AllocateAddress ? EFI_NOT_FOUND : EFI_OUT_OF_RESOURCES;
  // The upper bound also keeps the conversion to bytes from overflowing.
  if (pages == 0 || pages > EFI_SIZE_TO_PAGES(kRamSize)) return no_room;
  const size_t size = EFI_PAGES_TO_SIZE(pages);
  // The caller names the last usable byte, so one is added and the sum rounded down to a page:
  // 0x40010FFF gives 0x40011000, but 0x40010FFE gives 0x40010000. A limit at or past the end of
  // the RAM becomes that end, so the addition can't wrap.
  const Address limit = how == AllocateMaxAddress && *memory < kRamEnd ? (*memory + 1) & ~EFI_PAGE_MASK : kRamEnd;
  // A requested address is taken as it is, since Claim checks its alignment and bounds.
  const std::optional<Address> start = how == AllocateAddress ? *memory : FindHighest(size, limit);
  if (!start || !Claim(*start, size, type, &owner)) return no_room;

  AdviseHugePages(*start, size);
  owner.held.pages += pages;
  *memory = *start;
  // Comes last, so that whoever is signalled finds the new state complete.
  SignalGroup(EFI_EVENT_GROUP_MEMORY_MAP_CHANGE);
  return EFI_SUCCESS;
}

// True if AllocatePages gave out all of the range, in one call or in several.
bool WasAllocated(Address start, Address end) {
  while (start < end) {
    const auto allocation = AtOrBelow(gRam.used, start);
    // Fails at a gap, where the nearest allocation ends at or before `start`, and at the core's
    // own pages, which have no owner.
    if (allocation == gRam.used.end() || allocation->second.end <= start || !allocation->second.owner) return false;
    start = allocation->second.end;
  }
  return true;
}

EFI_STATUS EFIAPI FreePages(Address start, UINTN pages) {
  CheckTpl(TPL_NOTIFY, "FreePages");
  const bool well_formed = start % EFI_PAGE_SIZE == 0 && pages != 0 && pages <= EFI_SIZE_TO_PAGES(~start);
  const Address end = start + EFI_PAGES_TO_SIZE(pages);
  // The whole range is checked before any of it is released, so a refused call frees nothing.
  if (!well_formed || !WasAllocated(start, end)) {
    ReportMisuse("FreePages of " + std::to_string(pages) + " pages at " + Hex(start) + ", which are not allocated");
    return well_formed ? EFI_NOT_FOUND : EFI_INVALID_PARAMETER;
  }
  while (start < end) {
    // Release may erase this entry, so the end of the part and the charge are worked out before it
    // is called.
    const Allocation& allocation = AtOrBelow(gRam.used, start)->second;
    const Address part_end = std::min(end, allocation.end);
    allocation.owner->held.pages -= EFI_SIZE_TO_PAGES(part_end - start);
    Release(start, part_end);
    start = part_end;
  }
  SignalGroup(EFI_EVENT_GROUP_MEMORY_MAP_CHANGE);
  return EFI_SUCCESS;
}

// Walks the allocations in address order and describes the gaps between them as conventional
// memory.
std::vector<EFI_MEMORY_DESCRIPTOR> DescribeMemory() {
  std::vector<EFI_MEMORY_DESCRIPTOR> map;
  Address described = kRamBase;
  const auto describe_up_to = [&](Address end, EFI_MEMORY_TYPE type) {
    if (end == described) return;
    const bool runtime = type == EfiRuntimeServicesCode || type == EfiRuntimeServicesData;
    // Neighbours of one type share a descriptor: two touching EfiLoaderData allocations of 2 pages
    // and 1 page appear as one range of 3.
    if (map.empty() || map.back().Type != type) {
      map.push_back({type, described, 0, 0, kRamAttributes | (runtime ? EFI_MEMORY_RUNTIME : 0)});
    }
    map.back().NumberOfPages += EFI_SIZE_TO_PAGES(end - described);
    described = end;
  };
  for (const auto& [start, allocation] : gRam.used) {
    describe_up_to(start, EfiConventionalMemory);
    describe_up_to(allocation.end, allocation.type);
  }
  describe_up_to(kRamEnd, EfiConventionalMemory);
  // The UART's page lies outside the RAM, so it gets a descriptor of its own at the end.
  map.push_back(
      {UartPageType(), kUartBase, 0, 1, UartPageType() == EfiMemoryMappedIO ? EFI_MEMORY_UC : kRamAttributes});
  return map;
}

EFI_STATUS EFIAPI GetMemoryMap(UINTN* size, EFI_MEMORY_DESCRIPTOR* buffer, UINTN* key, UINTN* stride, UINT32* version) {
  CheckTpl(TPL_NOTIFY, "GetMemoryMap");
  if (size == nullptr) return EFI_INVALID_PARAMETER;
  if (stride != nullptr) *stride = kDescriptorStride;
  if (version != nullptr) *version = EFI_MEMORY_DESCRIPTOR_VERSION;

  const std::vector<EFI_MEMORY_DESCRIPTOR> map = DescribeMemory();
  const size_t room = *size;
  *size = map.size() * kDescriptorStride;
  // Tested before `buffer`, so that a caller with no buffer and a size of zero learns the size it
  // needs.
  if (room < *size) return EFI_BUFFER_TOO_SMALL;
  if (buffer == nullptr) return EFI_INVALID_PARAMETER;

  // Also clears the bytes between the end of each descriptor and the next stride.
  std::memset(buffer, 0, *size);
  for (size_t i = 0; i < map.size(); ++i) {
    std::memcpy(reinterpret_cast<uint8_t*>(buffer) + i * kDescriptorStride, &map[i], sizeof(map[i]));
  }
  if (key != nullptr) *key = gRam.map_key;
  return EFI_SUCCESS;
}

}  // namespace

// Moves the charge for the whole allocation, even if `address` is in the middle of it. Ranges and
// types stay the same, so the map key does too.
bool TransferPages(const void* address, Account& new_owner) {
  const auto start = reinterpret_cast<Address>(address);
  const auto allocation = AtOrBelow(gRam.used, start);
  if (allocation == gRam.used.end() || start >= allocation->second.end || allocation->second.owner == nullptr) {
    return false;
  }
  const size_t pages = EFI_SIZE_TO_PAGES(allocation->second.end - allocation->first);
  allocation->second.owner->held.pages -= pages;
  allocation->second.owner = &new_owner;
  new_owner.held.pages += pages;
  return true;
}

void MapFixed(uintptr_t address, size_t size, int protection) {
  constexpr int kFlags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE;
  // MAP_FIXED_NOREPLACE fails where something is already mapped. A kernel that doesn't know the
  // flag takes the address as a hint and may map elsewhere, hence the comparison.
  if (mmap(At(address), size, protection, kFlags, -1, 0) != At(address)) Crash("cannot map memory at " + Hex(address));
}

void StartPages(EFI_BOOT_SERVICES& services) {
  MapFixed(kRamBase, kRamSize, PROT_READ | PROT_WRITE | PROT_EXEC);
  services.AllocatePages = AllocatePages;
  services.FreePages = FreePages;
  services.GetMemoryMap = GetMemoryMap;
}

void StopPages() {
  if (gRam.poisoned_start < gRam.poisoned_end) {
    // The sanitizer's marks would outlast the mapping and condemn whatever is mapped here next.
    // One call covers everything from the lowest to the highest page released.
    ASAN_UNPOISON_MEMORY_REGION(At(gRam.poisoned_start), gRam.poisoned_end - gRam.poisoned_start);
  }
  munmap(At(kRamBase), kRamSize);
  gRam = {};
}

std::span<uint8_t> TakePagesAt(EFI_MEMORY_TYPE type, size_t bytes, Address address) {
  if (bytes == 0 || bytes > kRamSize) return {};
  const size_t size = EFI_PAGES_TO_SIZE(EFI_SIZE_TO_PAGES(bytes));
  if (!Claim(address, size, type, nullptr)) return {};
  return {At(address), size};
}

std::span<uint8_t> TakePages(EFI_MEMORY_TYPE type, size_t bytes) {
  // Checked before the size is rounded up to pages. A size of zero passes here and gets its empty
  // span from TakePagesAt.
  if (bytes > kRamSize) return {};
  const std::optional<Address> start = FindHighest(EFI_PAGES_TO_SIZE(EFI_SIZE_TO_PAGES(bytes)), kRamEnd);
  if (!start) return {};
  const std::span<uint8_t> pages = TakePagesAt(type, bytes, *start);
  if (!pages.empty()) AdviseHugePages(*start, pages.size());
  return pages;
}

// `pages` must come from TakePages or TakePagesAt. No account is involved.
void ReturnPages(std::span<uint8_t> pages) {
  const auto start = reinterpret_cast<Address>(pages.data());
  Release(start, start + EFI_PAGES_TO_SIZE(EFI_SIZE_TO_PAGES(pages.size())));
}

// A host without the advice leaves the pages to come with their faults.
void PreparePages(std::span<uint8_t> pages) { madvise(pages.data(), pages.size(), MADV_POPULATE_WRITE); }

UINTN MemoryMapKey() { return gRam.map_key; }

}  // namespace board

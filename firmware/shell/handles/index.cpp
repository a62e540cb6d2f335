#include "shell/handles/index.h"

#include <algorithm>

#include "lib/services/protocol.h"

namespace shell {
namespace {

struct Entry {
  EFI_HANDLE handle;
  UINTN index;
};

// The handle of number n is at n - 1, and null once it is gone. The same again in the order of their addresses.
constinit Vector<EFI_HANDLE> gByIndex;
constinit Vector<Entry> gByHandle;

Entry* PlaceOf(EFI_HANDLE handle) {
  return std::partition_point(gByHandle.begin(), gByHandle.end(),
                              [handle](const Entry& entry) { return entry.handle < handle; });
}

Result<UINTN> Number(EFI_HANDLE handle) {
  const Entry* place = PlaceOf(handle);
  if (place != gByHandle.end() && place->handle == handle) return place->index;
  TRY(gByIndex.Reserve(gByIndex.size() + 1));
  TRY(gByHandle.Insert(static_cast<size_t>(place - gByHandle.begin()), {handle, gByIndex.size() + 1}));
  TRY(gByIndex.Append(handle));
  return gByIndex.size();
}

Result<void> NumberAll() {
  for (EFI_HANDLE handle : TRY(EveryHandle())) TRY(Number(handle));
  return {};
}

// The first numbers follow the order of the handle database. A numbering cut short would give the rest other numbers,
// so it starts again at the next use.
Result<void> NumberAllOnFirstUse() {
  if (!gByIndex.empty()) return {};
  const Result<void> numbered = NumberAll();
  if (!numbered) FreeHandleIndex();
  return numbered;
}

// Forgets a handle that is gone, so that a new one at its address gets a number of its own.
bool StillExists(EFI_HANDLE handle) {
  const EFI_STATUS status = ProtocolsOn(handle).Status();
  if (status == EFI_SUCCESS || status == EFI_OUT_OF_RESOURCES) return true;
  const Entry* place = PlaceOf(handle);
  if (place != gByHandle.end() && place->handle == handle)
    gByIndex[gByHandle.Take(gByHandle.IndexOf(place)).index - 1] = nullptr;
  return false;
}

}  // namespace

UINTN HandleParsingHandleToIndex(EFI_HANDLE handle) {
  if (!NumberAllOnFirstUse()) return 0;
  return handle != nullptr && StillExists(handle) ? Number(handle).ValueOr(0) : 0;
}

EFI_HANDLE HandleParsingIndexToHandle(UINTN index) {
  if (!NumberAllOnFirstUse()) return nullptr;
  EFI_HANDLE handle = index - 1 < gByIndex.size() ? gByIndex[index - 1] : nullptr;
  return handle != nullptr && StillExists(handle) ? handle : nullptr;
}

void FreeHandleIndex() {
  gByIndex = {};
  gByHandle = {};
}

}  // namespace shell

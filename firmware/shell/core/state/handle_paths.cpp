#include "shell/core/state/handle_paths.h"

#include "lib/base/vector.h"

namespace shell {
namespace {

struct SHELL_HANDLE_PATH {
  SHELL_FILE_HANDLE FileHandle = nullptr;  // null in a free slot
  String Path;
};

// A wildcard can hold thousands of files open, so this is a hash table: open addressing, at most half full, and of a
// size that is a power of two.
class HandleTable {
 public:
  SHELL_HANDLE_PATH* Find(SHELL_FILE_HANDLE handle) {
    if (slots_.empty()) return nullptr;
    SHELL_HANDLE_PATH& slot = slots_[SlotFor(handle)];
    return slot.FileHandle != nullptr ? &slot : nullptr;
  }

  Result<void> Reserve() {
    if (2 * (count_ + 1) > slots_.size()) TRY(Grow());
    return {};
  }

  // The handle must not be in the table, and Reserve must have made room.
  void Add(SHELL_HANDLE_PATH record) {
    Place(std::move(record));
    ++count_;
  }

  // The records behind it may have been placed past it, and are placed anew.
  void Remove(SHELL_HANDLE_PATH& record) {
    record = {};
    --count_;
    for (size_t i = After(slots_.IndexOf(&record)); slots_[i].FileHandle != nullptr; i = After(i)) {
      Place(std::exchange(slots_[i], {}));
    }
  }

 private:
  size_t After(size_t index) const { return (index + 1) & (slots_.size() - 1); }

  // The handle's slot, or the free one where it belongs.
  size_t SlotFor(SHELL_FILE_HANDLE handle) const {
    constexpr UINT64 kGoldenRatio = 0x9E3779B97F4A7C15;
    size_t index = After(reinterpret_cast<UINTN>(handle) * kGoldenRatio >> 32);
    while (slots_[index].FileHandle != nullptr && slots_[index].FileHandle != handle) index = After(index);
    return index;
  }

  void Place(SHELL_HANDLE_PATH record) { slots_[SlotFor(record.FileHandle)] = std::move(record); }

  Result<void> Grow() {
    constexpr size_t kFirstSize = 16;
    auto grown = TRY(Vector<SHELL_HANDLE_PATH>::WithSize(slots_.empty() ? kFirstSize : 2 * slots_.size()));
    for (SHELL_HANDLE_PATH& record : std::exchange(slots_, std::move(grown))) {
      if (record.FileHandle != nullptr) Place(std::move(record));
    }
    return {};
  }

  Vector<SHELL_HANDLE_PATH> slots_;
  size_t count_ = 0;
};

constinit HandleTable gShellHandlePaths;

}  // namespace

Result<SHELL_FILE_HANDLE> ShellCommandFileToHandle(EFI_FILE_PROTOCOL* file, TextView path) {
  String copy = TRY(String::Copy(path));
  TRY(ShellCommandReserveHandlePath());
  ShellCommandKeepHandlePath(file, std::move(copy));
  return file;
}

Result<void> ShellCommandReserveHandlePath() { return gShellHandlePaths.Reserve(); }

void ShellCommandKeepHandlePath(EFI_FILE_PROTOCOL* file, String path) {
  ShellCommandForgetHandle(file);
  gShellHandlePaths.Add({file, std::move(path)});
}

TextView ShellCommandHandlePath(SHELL_FILE_HANDLE handle) {
  const SHELL_HANDLE_PATH* record = gShellHandlePaths.Find(handle);
  return record != nullptr ? record->Path.View() : TextView();
}

bool ShellCommandForgetHandle(SHELL_FILE_HANDLE handle) {
  SHELL_HANDLE_PATH* record = gShellHandlePaths.Find(handle);
  if (record != nullptr) gShellHandlePaths.Remove(*record);
  return record != nullptr;
}

void FreeHandlePathList() { gShellHandlePaths = {}; }

}  // namespace shell

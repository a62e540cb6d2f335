#include "board/devices/storage/file_faults.h"

#include <signal.h>

namespace board {
namespace {

size_t countdown = 0;
FileFault chosen = FileFault::kFails;

}  // namespace

void FailFileChange(size_t nth, FileFault fault) {
  countdown = nth;
  chosen = fault;
}

Result<void> CountFileChange() {
  if (countdown == 0) return {};
  --countdown;
  if (countdown != 0) return {};
  if (chosen == FileFault::kKills) raise(SIGKILL);
  return Error(EFI_DEVICE_ERROR);
}

}  // namespace board

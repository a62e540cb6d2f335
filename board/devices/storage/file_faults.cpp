/*
 * Counts down file changes across the process: with nth at 3, two pass, the third fails or kills,
 * and later ones pass again.
 */
#include "board/devices/storage/file_faults.h"

#include <signal.h>

namespace board {
namespace {

size_t gCountdown = 0;
FileFault gChosen = FileFault::kFails;

}  // namespace

void FailFileChange(size_t nth, FileFault fault) {
  gCountdown = nth;
  gChosen = fault;
}

Result<void> CountFileChange() {
  if (gCountdown == 0) return {};
  --gCountdown;
  if (gCountdown != 0) return {};
  if (gChosen == FileFault::kKills) raise(SIGKILL);
  return Error(EFI_DEVICE_ERROR);
}

}  // namespace board

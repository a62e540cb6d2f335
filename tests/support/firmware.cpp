#include "tests/support/firmware.h"

#include <sanitizer/lsan_interface.h>

#include "board/core/clock.h"
#include "board/core/machine.h"
#include "lib/base/tables.h"

void StartFirmware() {
  board::SetFastClock(true);
  board::PowerOn();
  // The tables lie in the board's RAM, where the leak sanitizer doesn't look by itself.
  __lsan_register_root_region(gST, EFI_PAGE_SIZE);
}

void RestartFirmware() {
  board::RemoveDevices();
  board::PowerOn();
}

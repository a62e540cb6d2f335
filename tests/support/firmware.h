// The firmware beneath unit tests and fuzz targets: the board's core, in the same process and with the fast clock.
//
// It has no devices; a test adds those that it needs with board::AddDevice (board/core/machine.h), and moves time on
// with gBS->Stall. Misuse of a service fails the test, unless it takes the report with board::TakeMisuseReports. Pool
// that nothing points to when the program ends fails the program.
#pragma once

#include "board/core/account.h"

// Sets gImageHandle, gST, gBS and gRT. The programs' common start-up calls it.
void StartFirmware();

// Destroys the devices, forgets every handle, event and allocation, and starts afresh.
void RestartFirmware();

// The pool, pages and events that are held now, by anyone but a loaded image.
inline board::Usage FirmwareUsage() { return board::BoardAccount().held; }

// Makes the `nth` request for pool or pages fail, counting from 1, if there is one while this lasts.
class FailingAllocation {
 public:
  explicit FailingAllocation(size_t nth) { board::FailAllocation(nth, board::FailureScope::kEveryone); }
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;
  ~FailingAllocation() { board::FailAllocation(0, board::FailureScope::kEveryone); }

  bool HasFailed() const { return !board::AllocationFailureIsPending(); }
};

// A test's way to make a volume fail, or the machine stop, at a chosen change to its files.
#pragma once

#include <cstddef>

#include "lib/base/result.h"

namespace board {

enum class FileFault {
  kFails,  // the change fails with EFI_DEVICE_ERROR, as a failing disk would make it
  kKills,  // the process kills itself before the change, as a loss of power would stop the machine
};

// Counts the changes from now on: creating, writing, resizing, renaming and deleting files and directories, and
// setting their attributes, times or the label. 0 for none.
void FailFileChange(size_t nth, FileFault fault);

// Before each such change to the host.
Result<void> CountFileChange();

}  // namespace board

// What the shell remembers of the files it has opened: the mapping names of the volume that each is on.
#pragma once

#include "lib/base/string.h"
#include "uefi/shell.h"

namespace shell {

// A shell file handle is the file protocol itself.
inline EFI_FILE_PROTOCOL* ShellCommandHandleToFile(SHELL_FILE_HANDLE handle) {
  return static_cast<EFI_FILE_PROTOCOL*>(handle);
}

// Records a path for a file, in place of any that an earlier file at that address left behind.
Result<SHELL_FILE_HANDLE> ShellCommandFileToHandle(EFI_FILE_PROTOCOL* file, TextView path);
// The same in two steps, of which only the first may fail: room for one more record, then the record.
Result<void> ShellCommandReserveHandlePath();
void ShellCommandKeepHandlePath(EFI_FILE_PROTOCOL* file, String path);
// Empty when none is recorded. Holds until the handle is forgotten.
TextView ShellCommandHandlePath(SHELL_FILE_HANDLE handle);
// Whether there was a record.
bool ShellCommandForgetHandle(SHELL_FILE_HANDLE handle);

void FreeHandlePathList();

}  // namespace shell

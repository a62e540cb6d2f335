// Opening files by shell path or device path. The shell remembers the mapping names of each file's volume, until the
// file is closed or deleted through it.
#pragma once

#include "lib/device_path/device_path.h"
#include "lib/services/file.h"

namespace shell {

// Also knows the shell's own files: ">i", ">o", ">e", "NUL", and ">v" before a variable's name.
// ">i" is only lent: closing the running command's standard input does nothing.
Result<EFI_FILE_PROTOCOL*> ShellOpenFileByName(TextView name, UINT64 mode);
// Of the shell's own files, this knows only variables.
Result<EFI_FILE_PROTOCOL*> ShellCreateFile(TextView name, UINT64 attributes);
Result<void> ShellDeleteFileByName(TextView name);

Result<EFI_FILE_PROTOCOL*> ShellOpenRootByHandle(EFI_HANDLE device);
Result<EFI_FILE_PROTOCOL*> ShellOpenRoot(DevicePathView path);

Result<void> ShellCloseFile(EFI_FILE_PROTOCOL* file);
Result<void> ShellDeleteFile(EFI_FILE_PROTOCOL* file);

// For the core's own use; nothing is remembered of such a file.
Result<File> ShellOpenFileByDevicePath(DevicePathView path, UINT64 mode, UINT64 attributes = 0);

}  // namespace shell

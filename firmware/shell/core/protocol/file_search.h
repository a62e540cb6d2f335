// Finding files by pattern, and the lists in which the shell protocol hands them out.
#pragma once

#include "lib/base/vector.h"
#include "lib/services/file.h"
#include "uefi/shell.h"

namespace shell {

struct FoundFile {
  String full_name;
  FileInfo info;
};
using FoundFiles = Vector<FoundFile>;

// The entries whose names match, or without a pattern all, named below `path`. EFI_NOT_FOUND when there is none at all.
Result<FoundFiles> ShellReadDirectory(FileRef directory, TextView path, const String* pattern);

// The pattern has a mapping name, and may have wildcards in any element. Finding nothing is no failure, unless the
// volume is empty.
Result<FoundFiles> ShellFindFiles(TextView pattern);
// EFI_NOT_FOUND when the directory has no entry at all.
Result<FoundFiles> ShellFindFilesInDir(FileRef directory);

// Appends to a list, which is created if it is null and there is anything to add. A failure leaves it as it was.
Result<void> AppendToFileList(EFI_SHELL_FILE_INFO*& list, FoundFiles files);
// Searches from the current directory, and opens what it finds. Each node has the status of its own open.
Result<void> ShellOpenFileList(EFI_SHELL_FILE_INFO& list, TextView path, UINT64 mode);
// Keeps the first of the files whose full names differ at most in letter case.
Result<void> ShellRemoveDupInFileList(EFI_SHELL_FILE_INFO& list);
// Closes the files too.
void ShellFreeFileList(EFI_SHELL_FILE_INFO* list);

}  // namespace shell

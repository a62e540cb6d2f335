// Writing and moving files so that no failure, break or full volume loses the source or the old target.
#pragma once

#include "lib/base/function_ref.h"
#include "lib/shell/files.h"
#include "lib/shell/paths.h"

inline constexpr size_t PcdShellCopyChunkSize = 4096;

// Hands the rest of a file to `take`, piece by piece, up to the first failure of either.
Result<void> ForEachChunk(FileRef file, FunctionRef<Result<void>(ByteSpan)> take);

// The free bytes of the volume that a file is on.
Result<UINT64> FreeSpace(FileRef file);

// New contents for a path. Until Commit succeeds an old file there stays as it was, and without it nothing new is left
// behind. The volume needs room for both.
class FileReplacement {
 public:
  // A missing parent is created, as ShellLibOpenFileByName does. EFI_ACCESS_DENIED for a directory or a read-only file.
  static Result<FileReplacement> Begin(TextView path);

  FileReplacement(FileReplacement&&) = default;
  ~FileReplacement();

  // Empty at first.
  FileRef Contents() const { return file_; }
  Result<void> Write(ByteSpan bytes) const { return file_.Write(bytes); }

  Result<void> Commit();

 private:
  FileReplacement() = default;

  ShellFile file_;
  String draft_;   // where the contents gather; empty for "NUL"
  String target_;  // empty when that is the target itself, because there was no old file
};

// Moves a file or directory within its volume. What stands at the target, a file or an empty directory, goes only once
// the move has succeeded. EFI_ACCESS_DENIED for any other or a read-only target; EFI_INVALID_PARAMETER for one on
// another volume or below the source. On a volume that cannot rename, a file is copied and then deleted.
Result<void> MoveOnVolume(const Location& source, const Location& target);

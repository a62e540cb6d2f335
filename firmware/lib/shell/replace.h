// Writing and moving files so that no failure, break, full volume or sudden stop loses the source or the old target.
//
// A replacement of NAME works with two side files in NAME's directory, named by appending to NAME so that they sort
// and read with it: NAME~new gathers the new contents, NAME~old holds the old file while the two change places.
// Fixed names rather than counters, so that nothing can run out and nothing is left that no later run would find.
//
// One replacement, where the volume can rename:
//   1. recover NAME (below);
//   2. write NAME~new and flush it;
//   3. rename NAME to NAME~old (skipped for a new target);
//   4. rename NAME~new to NAME;
//   5. delete NAME~old (skipped for a new target).
//
// Recovery runs at the start of every replacement of NAME and of every move onto it. Each rename and delete is a single
// step of the volume, so which of the three names exist tells where an interrupted replacement stopped:
//   - NAME there: NAME~new is unfinished, or NAME~old is what a finished swap left; both go.
//   - NAME missing, NAME~new and NAME~old there: it stopped between the two renames. NAME~new is whole, since the first
//     rename only follows its flush: it becomes NAME and NAME~old goes.
//   - NAME missing, only NAME~old there: it is put back.
//   - NAME missing, only NAME~new there: an unfinished creation, which goes.
// So only between the two renames is NAME itself empty, and then the old contents are whole under NAME~old and the new
// ones under NAME~new. Whenever a replacement stops, running it again finishes or undoes it and leaves no side file.
//
// Some volumes cannot rename: they refuse a SetInfo that changes the name. There the old file is overwritten in place,
// and NAME~old is an empty marker that says so:
//   3. create NAME~old, empty, and flush it;
//   4. delete NAME, create it afresh, copy NAME~new into it and flush it;
//   5. delete NAME~new, then NAME~old.
// Recovery then also knows the state "all three there": the overwrite had begun, NAME~new is whole, and step 4 is done
// again. (Without the marker, "NAME and NAME~new there" would be the same as an unfinished NAME~new.) The window that
// remains on such a volume is step 4: from the deletion of NAME until its copy is flushed, NAME is missing or partial
// and the old contents are gone; the new contents are whole under NAME~new throughout, and the next replacement or move
// of NAME completes the copy. Before step 3 the free space is checked, so that a full volume stops the replacement
// while the old file is still whole.
//
// A move within a volume onto an existing NAME is the same swap, with the source in the place of NAME~new. Where the
// volume cannot rename, a file is moved by replacing NAME with a copy of it and deleting it afterwards: should that be
// interrupted, the source is still there and the move can be run again.
//
// A user's own file named NAME~new or NAME~old is taken for a side file of NAME.
#pragma once

#include "lib/base/function_ref.h"
#include "lib/shell/files.h"
#include "lib/shell/paths.h"

inline constexpr size_t PcdShellCopyChunkSize = 4096;

// What a replacement appends to a target's name for its side files.
inline constexpr TextView kNewContentsSuffix = u"~new";
inline constexpr TextView kOldContentsSuffix = u"~old";

// Hands the rest of a file to `take`, piece by piece, up to the first failure of either.
Result<void> ForEachChunk(FileRef file, FunctionRef<Result<void>(ByteSpan)> take);

// The free bytes of the volume that a file is on.
Result<UINT64> FreeSpace(FileRef file);

// New contents for a path. Until Commit succeeds an old file there stays as it was, and without it nothing new is left
// behind. The volume needs room for both.
class FileReplacement {
 public:
  enum class Attributes {
    kFresh,  // the new file has the attributes of a new file
    kKept,   // it has those of the file that it replaces
  };

  // A missing parent is created, as ShellLibOpenFileByName does. EFI_ACCESS_DENIED for a directory or a read-only file.
  // What an interrupted replacement of the same path left is finished or undone first.
  static Result<FileReplacement> Begin(TextView path, Attributes attributes = Attributes::kFresh);

  FileReplacement(FileReplacement&&) = default;
  ~FileReplacement();

  // Empty at first.
  FileRef Contents() const { return file_; }
  Result<void> Write(ByteSpan bytes) const { return file_.Write(bytes); }

  Result<void> Commit();

 private:
  FileReplacement() = default;

  ShellFile file_;
  File root_;
  String target_;          // on the volume; empty for "NUL"
  String draft_;           // the full path of NAME~new, until it is committed or deleted
  bool replaces_ = false;  // there is an old file
  UINT64 attributes_ = 0;  // to set on the new file, when nonzero
};

// Moves a file or directory within its volume. What stands at the target, a file or an empty directory, goes only once
// the move has succeeded. EFI_ACCESS_DENIED for any other or a read-only target; EFI_INVALID_PARAMETER for one on
// another volume or below the source. On a volume that cannot rename, a file is copied and then deleted, and a
// directory is refused.
Result<void> MoveOnVolume(const Location& source, const Location& target);

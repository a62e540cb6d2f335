// Writing and moving files so that no failure, break, full volume or sudden stop loses the source or the old target,
// and nothing but the files that a replacement made itself is ever deleted, renamed or overwritten.
//
// A replacement of NAME keeps up to three side files in NAME's directory: a journal, NAME's new contents, and the old
// file set aside. A user's file may have any name, so a name alone can't tell ours from theirs; the journal can. It
// is written first, holds a mark and NAME itself, and only the side files that it names are ever touched, and only
// while it is there. A file of the same names without our journal is a stranger's: the replacement takes other names
// and leaves it be. The names are short and of one length (`~KEY.~j`, `~KEY.~n`, `~KEY.~o`, KEY from a hash of
// NAME), so that every name that a volume can hold can also be replaced, and the next open of NAME finds its journal
// with one look, without reading the directory. A hash may meet a stranger's file or another name's journal; then the
// next of a few slots is used, each with its own KEY, and a digit after `n` and `o` steers clear of a stranger's side
// names. Not all volumes keep attributes, so a listing knows side files by their journal, not by being hidden.
//
// Where the volume can rename, a replacement
//   1. writes the journal and flushes it;
//   2. writes the new contents under ~KEY.~n and flushes them;
//   3. renames NAME to ~KEY.~o (skipped for a new target);
//   4. renames ~KEY.~n to NAME;
//   5. deletes ~KEY.~o, then the journal.
// A move onto NAME is the same, with the source in the place of ~KEY.~n.
//
// Some volumes cannot rename: they refuse a SetInfo that changes the name, as U-Boot's FAT does. There NAME is
// overwritten in place, and its old contents are kept whole beside it until the new ones are whole under NAME:
//   3. copies NAME to ~KEY.~o and flushes it (skipped for a new target);
//   4. appends a commitment to the journal and flushes it: from here on, the new contents are what NAME becomes;
//   5. copies ~KEY.~n over NAME and flushes it. Should that fail, as it will where the volume has less room than it
//      says, ~KEY.~o is copied back over NAME (or a new NAME is deleted), and the replacement fails;
//   6. deletes ~KEY.~n and ~KEY.~o, then the journal.
// No figure of the volume's free space is trusted: room runs out, if it does, while the old contents are still whole.
// A move is then a replacement of NAME with a copy of the source, which is deleted afterwards; should that be
// interrupted, the source is still there and the move can be run again.
//
// Each rename, creation and deletion is a single step of the volume, so what is there tells where a replacement
// stopped. Before a file is opened, listed or replaced, recovery.h finishes or undoes what it left:
//   - committed, ~KEY.~n there: step 5 is done again;
//   - not committed, NAME missing, ~KEY.~n and ~KEY.~o there: it stopped between the renames, and ~KEY.~n, flushed
//     before them, becomes NAME;
//   - not committed, NAME missing, only ~KEY.~o there: a move stopped between them, and the old file is put back;
//   - otherwise NAME holds the old or the new contents whole, and the side files go.
// Only then do the side files and the journal go, the journal last, so that a deletion that fails, or a stop in the
// middle, leaves the journal to finish it at the next look. A replacement that any shell of this power-on is still
// running is left alone. So a reader never sees NAME missing or half written, and whenever a replacement stops, the
// next look at NAME finishes or undoes it and leaves no side file.
//
// KEY comes from a skeleton of NAME that every volume which ignores case maps all spellings of one name to (see
// side_files.cpp), so that any spelling leads to the same slots, and a short name leads to its directory's journals.
// What a replacement made it deletes through the handles that it holds, so that a move of its folder in the
// meantime leaves nothing behind.
//
// This header holds a replacement's start and commit, and a move on a volume. Its journal while it runs and the single
// steps on side files that it shares with recovery (among them the commit's copy step and the discarding of its side
// files) are journal.h's, the journal's format and the side files' names side_files.h's, and recovery.h sees to
// stopped replacements with journal.h's steps.
#pragma once

#include <optional>

#include "lib/shell/files.h"
#include "lib/shell/journal.h"
#include "lib/shell/paths.h"

// New contents for a path. Until Commit succeeds an old file there stays as it was, and without it nothing new is left
// behind. The volume needs room for both, and where it cannot rename, for a copy of the old file as well.
class FileReplacement {
 public:
  enum class Attributes {
    kFresh,  // the new file has the attributes of a new file
    kKept,   // it has those of the file that it replaces, as they are when it is replaced
  };

  // A missing parent is created, as ShellLibOpenFileByName does. EFI_ACCESS_DENIED for a directory or a read-only file.
  // What an interrupted replacement of the same path left is finished or undone first.
  static Result<FileReplacement> Begin(TextView path, Attributes attributes = Attributes::kFresh);

  FileReplacement(FileReplacement&&) = default;
  ~FileReplacement();

  // Empty at first.
  FileRef Contents() const { return file_; }
  Result<void> Write(ByteSpan bytes) const { return file_.Write(bytes); }

  // Fails with the old file in place, except where a failure leaves the journal to finish the job at the next open.
  Result<void> Commit();

 private:
  FileReplacement() = default;
  Result<bool> InstallByRenames();
  Result<bool> RenamesOwnFile();
  Result<void> CheckTargetAsFound() const;
  Result<void> CommitByCopy(UINT64 attributes);
  Result<void> TakeTargetsAttributes();

  // In this order, so that the new contents are closed or deleted before the journal takes its side files away.
  File root_;
  std::optional<Journal> journal_;  // none for "NUL"
  ShellFile file_;
  bool replaces_ = false;          // there is an old file
  bool keeps_attributes_ = false;  // the new one gets the old one's
};

// Moves a file or directory within its volume. What stands at the target, a file or an empty directory, goes only once
// the move has succeeded. EFI_ACCESS_DENIED for any other or a read-only target; EFI_INVALID_PARAMETER for one on
// another volume or below the source. On a volume that cannot rename, a file is copied and then deleted, and a
// directory is refused.
Result<void> MoveOnVolume(const Location& source, const Location& target);

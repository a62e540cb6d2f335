// Seeing to what stopped replacements left (replace.h tells how they work), before a file is opened, a directory is
// listed or a tree is walked. Nothing here happens by itself: each opener, listing and walk calls it for the names
// that it is about to show or open.
//
// Each stopped journal is seen to as its own record says, in every slot of the name, and only when it proves to be
// ours: a whole journal whose target, keyed at some slot, gives its very name, or an unwritten one that bears the
// journal's attributes. A replacement that any shell of this power-on runs is left alone. Where the volume can't be
// written to finish (a read-only disk, or any failure of the repair), the answer is the file that holds the target's
// whole contents, as the journal says: readers open that, and writers fail.
#pragma once

#include "lib/base/function_ref.h"
#include "lib/shell/side_files.h"

inline constexpr size_t PcdShellCopyChunkSize = 4096;

// Hands the rest of a file to `take`, piece by piece, up to the first failure of either.
Result<void> ForEachChunk(FileRef file, FunctionRef<Result<void>(ByteSpan)> take);

// Finishes or undoes whatever stopped replacements `target` (a path from `base`) may have, and answers the path from
// `base` that holds the target's whole contents: `target` itself, or a side file where the repair could not be made.
// A name in the form of a short name may be another name of any long name in its directory, so for such a name the
// whole directory is seen to first.
Result<String> SeeToReplacementsOf(FileRef base, TextView target);

// What is about to be done to a name, and so what must hold once its stopped replacements are seen to.
enum class Intent {
  // Its attributes: the target is whole under its own name, and no stopped replacement is left that would put its
  // own contents, and their attributes, over it.
  kAttributes,
  // Its contents, by a write, a creation or a move onto it: that, and no replacement that a shell of this power-on
  // runs holds the name, since its commit would put other contents there. The replacement's own steps go by the
  // handles and side names that it holds, and so pass no such check.
  kContents,
  // Its very existence, by a deletion or a move away: that, and no journal of the name is left, since a journal that
  // stayed could bring a file back at the next look.
  kRemoval,
};

// The same before `target` is changed: EFI_ACCESS_DENIED unless all that `change` needs holds.
Result<void> SeeToReplacementsFor(FileRef base, TextView target, Intent intent);
inline Result<void> SeeToReplacementsForWriting(FileRef base, TextView target) {
  return SeeToReplacementsFor(base, target, Intent::kContents);
}

// The door through which everything but this machinery opens a user's file by name: `target` (a path from `base`, and
// terminated) as its stopped replacements leave it. A reader gets the file that holds the target's whole contents; a
// writer gets the target itself once SeeToReplacementsFor lets it do what it means to (`intent`), and with
// EFI_FILE_MODE_CREATE a missing one is made with `attributes`.
Result<File> OpenThroughRecovery(FileRef base, TextView target, UINT64 mode = EFI_FILE_MODE_READ, UINT64 attributes = 0,
                                 Intent intent = Intent::kContents);
// A directory by name, on the way to a file or to list it. Nothing that stopped replacements leave is a directory, so
// there is nothing to see to; anything but a directory is EFI_NOT_FOUND, so that no file's contents are reached here.
// With EFI_FILE_MODE_CREATE a missing one is made.
Result<File> OpenDirectory(FileRef base, TextView name, UINT64 mode = EFI_FILE_MODE_READ);

// A directory's entries, as a listing shows them: what stopped replacements left there is seen to first, side files
// are left out, and a target whose replacement could not be finished is shown with its whole copy's information
// (size, times), even where the target itself is missing. "." and ".." are kept.
Result<Vector<FileInfo>> ListWholeDirectory(FileRef directory);

// For replace.cpp, which shares these steps with recovery. Names are terminated and lead from `base`.

// How a volume that cannot rename answers a SetInfo that changes the name.
inline bool IsRenameRefused(EFI_STATUS status) { return status == EFI_ACCESS_DENIED || status == EFI_UNSUPPORTED; }
// To a name that is free: a last name stays in the file's directory, a path from the root may lead elsewhere.
Result<void> Rename(FileRef base, TextView from, TextView to);
// Makes `name` a flushed copy of `source`, over whatever stood there, with `attributes`. It heeds no break, since
// recovery relies on it, and what it leaves after a failure is the caller's.
Result<void> CopyOver(FileRef base, FileRef source, TextView name, UINT64 attributes);
Result<void> CopyOver(FileRef base, TextView source, TextView name);
// The last step of a committed replacement: the new contents over the target. Should that fail, the old ones go back
// (or a new target goes), and the failure is the replacement's. Only a failure to put them back leaves the journal.
Result<void> CopyNewOver(FileRef base, const SideFiles& names, UINT64 attributes, File journal);

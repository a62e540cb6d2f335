// Seeing to what stopped replacements left (replace.h tells how they work), before a file is opened, a directory is
// listed or a tree is walked, and the doors through which the shell opens files and directories by name. Nothing here
// happens by itself: each opener, listing and walk calls it for the names that it is about to show or open. A
// replacement is finished or undone with its own steps (journal.h).
//
// Each stopped journal is seen to as its own record says, in every slot of the name, and only when it proves to be
// ours: a whole journal whose target, keyed at some slot, gives its very name, or an unwritten one that bears the
// journal's attributes. A replacement that any shell of this power-on runs is left alone. Where the volume can't be
// written to finish (a read-only disk, or any failure of the repair), the answer is the file that holds the target's
// whole contents, as the journal says: readers open that, and writers fail.
#pragma once

#include "lib/services/file.h"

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

// The same before `target` is changed: EFI_ACCESS_DENIED unless all that `intent` needs holds.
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

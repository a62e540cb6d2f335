// The format of a file replacement's journal, and the names of the side files that it owns: how a journal is written
// and read, how the names follow from the target's, and how a directory's entry is known to be one of them. replace.h
// tells how a replacement uses them, and recovery.h how what a stopped one left is seen to.
#pragma once

#include <optional>

#include "lib/services/file.h"
#include "lib/shell/text.h"

// A replacement's files sit beside its target. Each name here leads from the same place as the target's, and is
// terminated.
struct SideFiles {
  String journal;  // ~KEY.~j: whose side files these are, and whether the new contents are whole
  String fresh;    // ~KEY.~n: the new contents
  String aside;    // ~KEY.~o: the old file, or a copy of it
  String target;   // the target itself, as it is created
};

// What a journal says. A replacement that is committed has its new contents whole under `fresh`, and finishes by
// copying them over the target, which then gets `attributes`.
struct JournalRecord {
  String target;  // the target's last name
  UINT8 salt = 0;
  UINT64 stamp = 0;                 // of the replacement that wrote it
  std::optional<UINT64> committed;  // the attributes that the target gets
};

// A journal is written in two steps, each in one write, so that a stop leaves it whole, or else empty, cut short or
// only its room where the volume can tear a write: the record without its commitment, then, at the end of the file,
// the commitment.
Result<void> WriteJournalHeader(FileRef journal, TextView target, UINT8 salt, UINT64 stamp);
Result<void> WriteJournalCommitment(FileRef journal, UINT64 attributes);
// The stamp of a new replacement's journal: new for each, and never 0.
UINT64 NewJournalStamp();
// What a journal gets as it is created, in the same step of the volume, so that they tell an unwritten journal from a
// stranger's empty file; and where the volume keeps them, other programs' listings pass over it too.
inline constexpr UINT64 kJournalAttributes = EFI_FILE_HIDDEN | EFI_FILE_SYSTEM;

// Anything but a whole header is no journal of ours, and nor is one whose target is not one plain name of the
// journal's own directory (a separator of either kind, a dot entry, a character that no name holds): such a file is a
// stranger's. A commitment cut short is none.
std::optional<JournalRecord> ParseJournal(ByteSpan bytes);
// Whether a file at a journal's name, which is not a whole journal, is what a stop left of one of ours: nothing, the
// start of a header, or the header's room still zeroed, made before any side file was. Only the attributes that a
// journal is created with tell it from a stranger's file, so where the volume keeps none it is always a stranger's.
bool IsUnwrittenJournal(ByteSpan bytes, UINT64 attributes);

// The names of the replacement of `target` (a path from somewhere, whose last name is the one replaced) in one of
// the slots that such a name may use, with the salt that keeps its side files clear of a stranger's.
inline constexpr size_t kJournalSlots = 4;
inline constexpr UINT8 kSideFileSalts = 10;
Result<SideFiles> SideFilesOf(TextView target, size_t slot, UINT8 salt = 0);
// Its journal's name alone, for a look that mostly finds none.
Result<String> JournalOf(TextView target, size_t slot);
// The slot of `record`, read from the journal named `journal`, where that is a journal of its own target: its target,
// keyed at that slot, gives this very name. Only then may it steer a recovery, so that a planted or foreign file can't.
std::optional<size_t> SlotOfJournal(TextView journal, const JournalRecord& record);

// Whether a name has the form of a side file's; only then can it be one. Cheap, for each entry of a listing.
bool LooksLikeSideFile(TextView name);
// Whether `entry`, a name in `directory`, is a side file of a replacement: its journal is there, whole, of its own
// target, and names it.
bool IsSideFile(FileRef directory, TextView entry);
// Whether a name has the form of a journal's.
bool LooksLikeJournal(TextView name);

// The last name of a path from a volume's root or a directory.
TextView LastNameOf(TextView path);

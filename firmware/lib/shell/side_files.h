// The journal of a file replacement, and the names of the side files that it owns. replace.h tells how a replacement
// uses them; this is their format, how they are named, and how a directory's entry is known to be one of them.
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

// A journal is written in two steps: the record without its commitment, then, at the end of the file, the commitment
// (Journal below writes them). Anything but a whole header is no journal of ours, and nor is one whose target is not
// one plain name of the journal's own directory (a separator of either kind, a dot entry, a character that no name
// holds): such a file is a stranger's. A commitment cut short is none.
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

// The replacements that the shells of this power-on are running, by the stamps in their journals, so that recovery
// leaves them alone wherever they are. Marking fails with EFI_OUT_OF_RESOURCES when too many run at once, or when no
// shell has shared its table.
Result<void> MarkRunning(UINT64 stamp);
void UnmarkRunning(UINT64 stamp);
bool IsRunning(UINT64 stamp);

// The owner of the table of running replacements that every shell of this power-on marks in. The first shell lays
// it out in its own data and shares it as a configuration table, and takes it away as it ends; a nested shell finds
// it there and leaves it. It lives as long as its shell does.
class RunningReplacementsShare {
 public:
  RunningReplacementsShare();
  RunningReplacementsShare(const RunningReplacementsShare&) = delete;
  RunningReplacementsShare& operator=(const RunningReplacementsShare&) = delete;
  ~RunningReplacementsShare();

 private:
  bool is_installed_ = false;
};

// Whether a name has the form of a side file's; only then can it be one. Cheap, for each entry of a listing.
bool LooksLikeSideFile(TextView name);
// Whether `entry`, a name in `directory`, is a side file of a replacement: its journal is there, whole, of its own
// target, and names it.
bool IsSideFile(FileRef directory, TextView entry);
// Whether a name has the form of a journal's.
bool LooksLikeJournal(TextView name);

// The last name of a path from a volume's root or a directory.
TextView LastNameOf(TextView path);

// Names are terminated, and lead from `base`.
Result<bool> IsTaken(FileRef base, TextView name);
Result<void> RemoveIfThere(FileRef base, TextView name);

// Takes a replacement's side files away, and then its journal, which is open already so that this takes no memory.
// Where a side file stays, so does the journal, for the next open to finish with; the new contents are in place by
// then, or the old ones still are, so that is no failure.
void DiscardSideFiles(FileRef base, const SideFiles& names, File journal);

// A replacement's journal while it runs: written, flushed, and marked as this shell's own. Unless it is finished or
// released first, its side files and the journal go when it does.
class Journal {
 public:
  // In the first slot of `target` whose journal is free, with side names that are free too. The journal records the
  // target's last name as it is given, so give it as the volume names the target where that is known.
  static Result<Journal> Claim(FileRef base, TextView target);

  Journal(Journal&& other) noexcept
      : base_(other.base_),
        names_(std::move(other.names_)),
        file_(std::move(other.file_)),
        stamp_(other.stamp_),
        is_owned_(std::exchange(other.is_owned_, false)) {}
  Journal& operator=(Journal&& other) noexcept {
    Journal taken(std::move(other));
    std::swap(base_, taken.base_);
    std::swap(names_, taken.names_);
    std::swap(file_, taken.file_);
    std::swap(stamp_, taken.stamp_);
    std::swap(is_owned_, taken.is_owned_);
    return *this;
  }
  ~Journal() { Finish(); }

  const SideFiles& Names() const { return names_; }
  // Until it is finished, released or handed over.
  bool IsOwned() const { return is_owned_; }

  // Appends the commitment: from then on the new contents are what the target becomes.
  Result<void> Commit(UINT64 attributes);
  // Takes the side files away, and the journal after them.
  void Finish();
  // Leaves them, and the journal, to the next open of the target.
  void Release();
  // The same, to whoever finishes with them: the journal, still open.
  [[nodiscard]] File HandOver();

 private:
  // Marked as running already.
  Journal(FileRef base, SideFiles names, UINT64 stamp)
      : base_(base), names_(std::move(names)), stamp_(stamp), is_owned_(true) {}

  FileRef base_;
  SideFiles names_;
  File file_;  // the journal, held open
  UINT64 stamp_ = 0;
  bool is_owned_ = false;
};

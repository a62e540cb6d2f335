// A replacement's journal while it runs, the table of the replacements that the shells of this power-on are running,
// and the single steps on side files that both a replacement (replace.h) and the recovery of a stopped one
// (recovery.h) take: a look, a removal, a rename, a copy, the commit's copy step and the discarding of the side files.
// The journal's format and the side files' names are side_files.h's.
#pragma once

#include <utility>

#include "lib/shell/side_files.h"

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

// Whether a replacement that a shell of this power-on runs wrote the journal with this stamp, so that recovery leaves
// it alone wherever it is.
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

// The steps of a replacement that recovery takes too, to finish or undo one that stopped. Names are terminated and lead
// from `base`.

// How a volume that cannot rename answers a SetInfo that changes the name.
inline bool IsRenameRefused(EFI_STATUS status) { return status == EFI_ACCESS_DENIED || status == EFI_UNSUPPORTED; }
// To a name that is free: a last name stays in the file's directory, a path from the root may lead elsewhere.
Result<void> Rename(FileRef base, TextView from, TextView to);
Result<bool> IsTaken(FileRef base, TextView name);
Result<void> RemoveIfThere(FileRef base, TextView name);
// Makes `name` a flushed copy of `source`, over whatever stood there, with `attributes`. It heeds no break, since
// recovery relies on it, and what it leaves after a failure is the caller's.
Result<void> CopyOver(FileRef base, FileRef source, TextView name, UINT64 attributes);
Result<void> CopyOver(FileRef base, TextView source, TextView name);
// The last step of a committed replacement: the new contents over the target. Should that fail, the old ones go back
// (or a new target goes), and the failure is the replacement's. Only a failure to put them back leaves the journal.
Result<void> CopyNewOver(FileRef base, const SideFiles& names, UINT64 attributes, File journal);
// Takes a replacement's side files away, and then its journal, which is open already so that this takes no memory.
// Where a side file stays, so does the journal, for the next open to finish with; the new contents are in place by
// then, or the old ones still are, so that is no failure.
void DiscardSideFiles(FileRef base, const SideFiles& names, File journal);

#include "lib/shell/recovery.h"

#include "lib/base/text.h"
#include "lib/services/collation.h"
#include "lib/shell/journal.h"
#include "lib/shell/paths.h"
#include "lib/shell/side_files.h"

// Names here are terminated, and lead from the `base` that comes with them: a volume's root, or the directory of the
// files that they name.

namespace {

// Where a stopped replacement left the target's whole contents. Each rename, creation and deletion is a single step
// of the volume, so what is there tells where it stopped.
enum class Stop {
  kCommitted,           // under ~KEY.~n, which is to be copied over the target
  kBetweenRenames,      // the target is missing, and ~KEY.~n, flushed before the renames, is whole
  kMoveBetweenRenames,  // the target is missing, and the old file is under ~KEY.~o
  kTargetWhole,         // the target holds the old or the new contents
};

Result<Stop> StopOf(FileRef base, const SideFiles& names, const JournalRecord& record) {
  const bool has_fresh = TRY(IsTaken(base, names.fresh));
  if (record.committed && has_fresh) return Stop::kCommitted;
  if (TRY(IsTaken(base, names.target)) || !TRY(IsTaken(base, names.aside))) return Stop::kTargetWhole;
  return has_fresh ? Stop::kBetweenRenames : Stop::kMoveBetweenRenames;
}

const String& WholeCopyOf(const SideFiles& names, Stop stop) {
  switch (stop) {
    case Stop::kCommitted:
    case Stop::kBetweenRenames: return names.fresh;
    case Stop::kMoveBetweenRenames: return names.aside;
    case Stop::kTargetWhole: break;
  }
  return names.target;
}

// Gives a side file the target's name: by a rename where the volume can, else by a copy.
Result<void> Install(FileRef base, TextView side, TextView target) {
  const Result<void> renamed = Rename(base, side, LastNameOf(target));
  if (!IsRenameRefused(renamed.Status())) return renamed;
  TRY(CopyOver(base, side, target));
  return RemoveIfThere(base, side);
}

// Succeeds once the target is whole under its own name; the side files and the journal go too, unless one of them
// can't, which leaves the journal for the next look.
Result<void> Resolve(FileRef base, const SideFiles& names, const JournalRecord& record, File journal, Stop stop) {
  switch (stop) {
    case Stop::kCommitted: return CopyNewOver(base, names, *record.committed, std::move(journal));
    case Stop::kBetweenRenames: TRY(Install(base, names.fresh, names.target)); break;
    case Stop::kMoveBetweenRenames: TRY(Install(base, names.aside, names.target)); break;
    case Stop::kTargetWhole: break;
  }
  DiscardSideFiles(base, names, std::move(journal));
  return {};
}

TextView DirectoryPartOf(TextView path) { return path.substr(0, path.rfind(u'\\') + 1); }

bool IsSameName(TextView first, TextView second) { return CompareStringsNoCase(first, second) == 0; }

// A journal of a replacement, found at one of its target's slots.
struct Found {
  File journal;  // open for writing where the volume allows
  JournalRecord record;
  SideFiles names;  // as the record gives them; none for a running one
  bool is_running = false;
};

// The journal at `journal_name`, where it is a whole one of ours. An unwritten one of ours is deleted; anything else
// is a stranger's, and stays as it is.
Result<std::optional<Found>> JournalAt(FileRef base, const String& journal_name) {
  Result<File> opened = base.Open(journal_name.CStr(), kFileReadWrite);
  if (opened.Status() == EFI_NOT_FOUND) return std::nullopt;
  // A volume that can't be written is still read, for where the whole contents are.
  if (!opened) opened = base.Open(journal_name.CStr());
  if (opened.Status() == EFI_NOT_FOUND) return std::nullopt;
  File journal = TRY(std::move(opened));
  const Bytes bytes = TRY(journal.ReadAll());
  std::optional<JournalRecord> record = ParseJournal(bytes);
  if (!record) {
    if (IsUnwrittenJournal(bytes, TRY(journal.Info())->Attribute)) Ignore(journal.Delete());
    return std::nullopt;
  }
  const std::optional<size_t> slot = SlotOfJournal(journal_name, *record);
  if (!slot) return std::nullopt;
  if (IsRunning(record->stamp)) return Found{.record = *std::move(record), .is_running = true};
  const String target = TRY(String::Join({DirectoryPartOf(journal_name), record->target}));
  SideFiles names = TRY(SideFilesOf(target, *slot, record->salt));
  return Found{std::move(journal), *std::move(record), std::move(names)};
}

// What a look at a name's replacements leaves.
struct Seen {
  String whole;  // the name that holds the target's whole contents
  // A committed journal stayed with its new contents, since a side file could not be taken away. The next look
  // copies them over the target again, so nothing may be written to it meanwhile.
  bool leaves_commitment = false;
  // A stopped journal of this name stayed, to be seen to at the next look.
  bool leaves_journal = false;
  // A replacement that a shell runs holds this name.
  bool is_held = false;
};

// A committed replacement whose new contents are over the target, but whose journal and new contents could not be
// taken away.
Result<bool> IsCommitmentLeft(FileRef base, TextView journal_name, const SideFiles& names) {
  return TRY(IsTaken(base, journal_name)) && TRY(IsTaken(base, names.fresh));
}

// Where the whole contents lie after a repair that failed part way: as what is there now tells, or else as what was
// there before the repair told.
Result<String> WholeCopyAfterFailure(FileRef base, const Found& stopped, const Result<Stop>& before) {
  const Result<Stop> now = StopOf(base, stopped.names, stopped.record);
  if (now) return String::Copy(WholeCopyOf(stopped.names, *now));
  return String::Copy(before ? WholeCopyOf(stopped.names, *before) : stopped.names.target);
}

// The name form of SeeToReplacementsOf: every slot, each journal as its own record says, in slot order. Only one
// replacement of a name can have been changing the target when the machine stopped (a shell runs one command at a
// time), so the others had not begun to, and lose only their side files.
Result<Seen> SeeToStopsOf(FileRef base, TextView target) {
  std::optional<String> whole;
  Seen seen;
  for (size_t slot = 0; slot < kJournalSlots; ++slot) {
    Result<String> journal_name = JournalOf(target, slot);
    if (journal_name.Status() == EFI_INVALID_PARAMETER) break;  // no name that a replacement can have
    const String& name = TRY(journal_name);
    std::optional<Found> found = TRY(JournalAt(base, name));
    if (!found) continue;
    // Names that differ only in letters beyond ASCII share slots; another name's contents are not this one's.
    const bool is_own = IsSameName(found->record.target, AsCreated(LastNameOf(target)));
    if (found->is_running) {
      seen.is_held = seen.is_held || is_own;
      continue;
    }
    const Result<Stop> stop = StopOf(base, found->names, found->record);
    if (stop && Resolve(base, found->names, found->record, std::move(found->journal), *stop)) {
      if (*stop == Stop::kCommitted && TRY(IsCommitmentLeft(base, name, found->names))) seen.leaves_commitment = true;
    } else if (!whole && is_own) {
      whole = TRY(WholeCopyAfterFailure(base, *found, stop));
    }
    if (is_own && TRY(IsTaken(base, name))) seen.leaves_journal = true;
  }
  seen.whole = whole ? *std::move(whole) : TRY(String::Copy(target));
  return seen;
}

// A target whose replacement could not be finished, and the name in the same directory that holds it whole.
struct Unfinished {
  String target;
  String whole;
};

struct DirectoryRepair {
  bool changed = false;  // so that the directory is read again
  Vector<Unfinished> unfinished;
};

bool Holds(const Vector<String>& names, TextView name) {
  return names.FindIf([&](const String& known) { return IsSameName(known, name); }) != nullptr;
}

// Every stopped journal of ours in the directory, seen to as SeeToStopsOf would for its target. The directory is read
// whole before anything in it changes.
Result<DirectoryRepair> SeeToDirectory(FileRef directory) {
  Vector<String> targets;
  Vector<String> unwritten;
  TRY(directory.Seek(0));
  while (const std::optional<FileInfo> entry = TRY(directory.NextEntry())) {
    if (!LooksLikeJournal(entry->Name())) continue;
    String name = TRY(String::Copy(entry->Name()));
    Result<File> journal = directory.Open(name.CStr());
    if (!journal) continue;
    const Result<Bytes> bytes = journal->ReadAll();
    if (!bytes) continue;
    std::optional<JournalRecord> record = ParseJournal(*bytes);
    if (!record) {
      if (IsUnwrittenJournal(*bytes, entry->Get()->Attribute)) TRY(unwritten.Append(std::move(name)));
      continue;
    }
    if (!SlotOfJournal(name, *record) || IsRunning(record->stamp) || Holds(targets, record->target)) continue;
    TRY(targets.Append(std::move(record->target)));
  }

  DirectoryRepair repair;
  for (const String& name : unwritten) repair.changed = RemoveIfThere(directory, name).Ok() || repair.changed;
  for (String& target : targets) {
    repair.changed = true;
    Result<Seen> seen = SeeToStopsOf(directory, target);
    if (!seen || seen->whole.View() == target.View()) continue;
    TRY(repair.unfinished.Append({std::move(target), std::move(seen->whole)}));
  }
  return repair;
}

// 8.3 aliases, such as "LONGNA~1.TXT": a base of at most 8 characters that ends in '~' and decimal digits, and an
// extension of at most 3.
bool HasShortNameForm(TextView name) {
  const size_t dot = name.rfind(u'.');
  const TextView base = name.substr(0, dot);
  const TextView extension = dot == TextView::npos ? TextView() : name.substr(dot + 1);
  const size_t tilde = base.rfind(u'~');
  if (base.size() > 8 || extension.size() > 3 || tilde == TextView::npos || tilde + 1 == base.size()) return false;
  for (const CHAR16 digit : base.substr(tilde + 1)) {
    if (!CharIsDecimalDigit(digit)) return false;
  }
  return true;
}

// The short name's directory, seen to whole. Where that leaves the long name that the short one stands for
// unfinished, the answer is its whole copy.
Result<std::optional<String>> SeeToDirectoryOfShortName(FileRef base, TextView target) {
  const TextView directory_part = DirectoryPartOf(target);
  File opened;
  if (!directory_part.empty()) {
    const TextView inner = directory_part.size() > 1 ? directory_part.substr(0, directory_part.size() - 1) : u"\\";
    opened = TRY(base.Open(TRY(String::Copy(inner)).CStr()));
  }
  const FileRef directory = directory_part.empty() ? base : FileRef(opened);
  const DirectoryRepair repair = TRY(SeeToDirectory(directory));
  if (repair.unfinished.empty()) return std::nullopt;
  const Result<File> file = base.Open(CStrOf(target));
  if (!file) return std::nullopt;
  const FileInfo info = TRY(file->Info());
  const Unfinished* left =
      repair.unfinished.FindIf([&](const Unfinished& one) { return IsSameName(one.target, info.Name()); });
  if (left == nullptr) return std::nullopt;
  return TRY(String::Join({directory_part, left->whole}));
}

Result<Vector<FileInfo>> ReadEntries(FileRef directory, bool& may_hold_side_files) {
  TRY(directory.Seek(0));
  Vector<FileInfo> entries;
  may_hold_side_files = false;
  while (std::optional<FileInfo> entry = TRY(directory.NextEntry())) {
    may_hold_side_files = may_hold_side_files || LooksLikeSideFile(entry->Name());
    TRY(entries.Append(*std::move(entry)));
  }
  return entries;
}

}  // namespace

Result<String> SeeToReplacementsOf(FileRef base, TextView target) {
  if (HasShortNameForm(LastNameOf(target))) {
    if (std::optional<String> whole = TRY(SeeToDirectoryOfShortName(base, target))) return *std::move(whole);
  }
  return std::move(TRY(SeeToStopsOf(base, target)).whole);
}

Result<void> SeeToReplacementsFor(FileRef base, TextView target, Intent intent) {
  if (HasShortNameForm(LastNameOf(target)) && TRY(SeeToDirectoryOfShortName(base, target))) {
    return Error(EFI_ACCESS_DENIED);
  }
  const Seen seen = TRY(SeeToStopsOf(base, target));
  const bool may = [&] {
    if (seen.whole.View() != target || seen.leaves_commitment) return false;
    switch (intent) {
      case Intent::kAttributes: return true;
      case Intent::kContents: return !seen.is_held;
      case Intent::kRemoval: return !seen.is_held && !seen.leaves_journal;
    }
    return false;
  }();
  return may ? EFI_SUCCESS : EFI_ACCESS_DENIED;
}

Result<File> OpenThroughRecovery(FileRef base, TextView target, UINT64 mode, UINT64 attributes, Intent intent) {
  if ((mode & EFI_FILE_MODE_WRITE) == 0) return base.Open(TRY(SeeToReplacementsOf(base, target)).CStr(), mode);
  TRY(SeeToReplacementsFor(base, target, intent));
  return base.Open(CStrOf(target), mode, attributes);
}

Result<File> OpenDirectory(FileRef base, TextView name, UINT64 mode) {
  const UINT64 attributes = (mode & EFI_FILE_MODE_CREATE) != 0 ? EFI_FILE_DIRECTORY : 0;
  File directory = TRY(base.Open(CStrOf(name), mode, attributes));
  if (!TRY(directory.Info()).IsDirectory()) return Error(EFI_NOT_FOUND);
  return directory;
}

Result<Vector<FileInfo>> ListWholeDirectory(FileRef directory) {
  bool may_hold_side_files = false;
  Vector<FileInfo> entries = TRY(ReadEntries(directory, may_hold_side_files));
  if (!may_hold_side_files) return entries;
  const DirectoryRepair repair = TRY(SeeToDirectory(directory));
  if (repair.changed) entries = TRY(ReadEntries(directory, may_hold_side_files));
  // A replacement's side files are no files of the user's, and are shown to nobody. They are known by their journal,
  // which is read only once the directory has been.
  entries.EraseIf([&](const FileInfo& entry) { return IsSideFile(directory, entry.Name()); });
  for (const Unfinished& left : repair.unfinished) {
    const Result<File> whole = directory.Open(left.whole.CStr());
    if (!whole) continue;
    FileInfo shown = TRY(TRY(whole->Info()).WithName(left.target));
    FileInfo* const listed =
        entries.FindIf([&](const FileInfo& entry) { return IsSameName(entry.Name(), left.target); });
    if (listed != nullptr) {
      *listed = std::move(shown);
    } else {
      TRY(entries.Append(std::move(shown)));
    }
  }
  return entries;
}

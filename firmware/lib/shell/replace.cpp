#include "lib/shell/replace.h"

#include "lib/base/text.h"
#include "lib/shell/tree.h"

// Names here are terminated, and lead from the `base` that comes with them: a volume's root, or the directory of the
// files that they name.

namespace {

// How a volume that cannot rename answers a SetInfo that changes the name.
bool IsRenameRefused(EFI_STATUS status) { return status == EFI_ACCESS_DENIED || status == EFI_UNSUPPORTED; }

// To a name that is free: a last name stays in the file's directory, a path from the root may lead elsewhere.
Result<void> Rename(FileRef base, TextView from, TextView to) {
  const File file = TRY(base.Open(CStrOf(from), kFileReadWrite));
  return file.SetInfo(TRY(TRY(file.Info()).WithName(to)));
}

// Makes `name` a flushed copy of `source`, over whatever stood there, with `attributes`. It heeds no break, since
// recovery relies on it, and what it leaves after a failure is the caller's.
Result<void> CopyOver(FileRef base, FileRef source, TextView name, UINT64 attributes) {
  TRY(RemoveIfThere(base, name));
  const File copy = TRY(base.Open(CStrOf(name), kFileCreate, attributes & ~(EFI_FILE_DIRECTORY | EFI_FILE_READ_ONLY)));
  TRY(source.Seek(0));
  TRY(ForEachChunk(source, [&](ByteSpan chunk) { return copy.Write(chunk); }));
  return copy.Flush();
}

Result<void> CopyOver(FileRef base, TextView source, TextView name) {
  const File from = TRY(base.Open(CStrOf(source)));
  return CopyOver(base, from, name, TRY(from.Info())->Attribute);
}

// Gives a side file the target's name: by a rename where the volume can, else by a copy.
Result<void> Install(FileRef base, TextView side, TextView target) {
  const Result<void> renamed = Rename(base, side, LastNameOf(target));
  if (!IsRenameRefused(renamed.Status())) return renamed;
  TRY(CopyOver(base, side, target));
  return RemoveIfThere(base, side);
}

// The last step of a committed replacement: the new contents over the target. Should that fail, the old ones go back
// (or a new target goes), and the failure is the replacement's. Only a failure to put them back leaves the journal.
Result<void> CopyNewOver(FileRef base, const SideFiles& names, UINT64 attributes, File journal) {
  const Result<void> copied = [&]() -> Result<void> {
    const File fresh = TRY(base.Open(CStrOf(names.fresh)));
    return CopyOver(base, fresh, names.target, attributes);
  }();
  if (copied) {
    DiscardSideFiles(base, names, std::move(journal));
    return {};
  }
  const Result<void> restored =
      TRY(IsTaken(base, names.aside)) ? CopyOver(base, names.aside, names.target) : RemoveIfThere(base, names.target);
  if (restored) DiscardSideFiles(base, names, std::move(journal));
  return copied;
}

Result<void> Resolve(FileRef base, const SideFiles& names, const JournalRecord& record, File journal) {
  const bool has_target = TRY(IsTaken(base, names.target));
  const bool has_fresh = TRY(IsTaken(base, names.fresh));
  const bool has_aside = TRY(IsTaken(base, names.aside));
  if (record.committed && has_fresh) {
    // Whether the copy succeeds or not, the target ends whole, or the journal stays to see to it.
    Ignore(CopyNewOver(base, names, *record.committed, std::move(journal)));
    return {};
  }
  // Between the renames of a replacement, whose new contents are whole, or of a move, whose source is still there.
  if (!has_target && has_aside) TRY(Install(base, has_fresh ? names.fresh : names.aside, names.target));
  DiscardSideFiles(base, names, std::move(journal));
  return {};
}

Result<void> CheckReplaceable(const Location& target) {
  if (target.IsReadOnly() || target.IsRoot()) return Error(EFI_ACCESS_DENIED);
  if (!target.IsDirectory()) return {};
  const File directory = TRY(target.Open());
  return TRY(IsDirectoryEmpty(directory)) ? EFI_SUCCESS : EFI_ACCESS_DENIED;
}

// Sets an existing target aside and puts `from` in its place: a move within the volume, or the renames of a
// replacement. EFI_ACCESS_DENIED or EFI_UNSUPPORTED, with nothing changed, where the volume cannot rename.
// The old file is held open, so that putting it back or deleting it takes no memory.
Result<void> Swap(FileRef root, Journal& journal, TextView from) {
  const SideFiles& names = journal.Names();
  File old = TRY(root.Open(CStrOf(names.target), kFileReadWrite));
  const FileInfo info = TRY(old.Info());
  const FileInfo aside = TRY(info.WithName(LastNameOf(names.aside)));
  const FileInfo back = TRY(info.WithName(LastNameOf(names.target)));
  TRY(old.SetInfo(aside));
  if (const Result<void> moved = Rename(root, from, names.target); !moved) {
    // Should the old file not go back, the journal puts it back at the next open.
    if (old.SetInfo(back)) {
      journal.Finish();
    } else {
      journal.Release();
    }
    return moved;
  }
  Ignore(old.Delete());
  journal.Finish();
  return {};
}

// A move on a volume that cannot rename: the target is replaced with a copy, and only then the source deleted.
Result<void> MoveByCopy(const Location& source, const Location& target) {
  FileReplacement copy = TRY(FileReplacement::Begin(target.Path()));
  {
    const File from = TRY(source.Open());
    TRY(ForEachChunk(from, [&](ByteSpan chunk) { return copy.Write(chunk); }));
  }
  TRY(copy.Commit());
  return TRY(source.Open(kFileReadWrite)).Delete();
}

}  // namespace

Result<void> ForEachChunk(FileRef file, FunctionRef<Result<void>(ByteSpan)> take) {
  Bytes chunk = TRY(Bytes::WithSize(PcdShellCopyChunkSize));
  while (true) {
    const size_t count = TRY(file.Read(chunk));
    if (count == 0) return {};
    TRY(take(chunk.Span().first(count)));
  }
}

Result<UINT64> FreeSpace(FileRef file) {
  const Bytes info = TRY(file.RawInfo(EFI_FILE_SYSTEM_INFO_ID));
  return ReadAt<UINT64>(info, offsetof(EFI_FILE_SYSTEM_INFO, FreeSpace));
}

Result<void> RecoverReplacement(FileRef base, TextView target) {
  for (size_t slot = 0; slot < kJournalSlots; ++slot) {
    const Result<String> journal_name = JournalOf(target, slot);
    if (!journal_name) return journal_name.Status() == EFI_INVALID_PARAMETER ? Result<void>() : journal_name.Status();
    Result<File> file = base.Open(journal_name->CStr(), kFileReadWrite);
    if (file.Status() == EFI_NOT_FOUND) return {};
    File journal = TRY(std::move(file));
    const Result<SideFiles> first = SideFilesOf(target, slot);
    if (!first) return first.Status();
    const Bytes bytes = TRY(journal.ReadAll());
    if (IsUnwrittenJournal(bytes, LastNameOf(first->target))) return journal.Delete();
    const std::optional<JournalRecord> record = ParseJournal(bytes);
    if (!record || IsRunning(record->stamp) || !EqualsNoCase(record->target, LastNameOf(first->target))) continue;
    return Resolve(base, TRY(SideFilesOf(target, slot, record->salt)), *record, std::move(journal));
  }
  return {};
}

Result<bool> RecoverReplacementsIn(FileRef directory) {
  // The directory is read whole before anything in it changes.
  Vector<String> targets;
  TRY(directory.Seek(0));
  while (const std::optional<FileInfo> entry = TRY(directory.NextEntry())) {
    if (std::optional<String> target = StoppedJournalTarget(directory, entry->Name())) {
      TRY(targets.Append(*std::move(target)));
    }
  }
  for (const String& target : targets) Ignore(RecoverReplacement(directory, target));
  return !targets.empty();
}

Result<void> MoveOnVolume(const Location& source, const Location& given) {
  const bool is_respelling = source.IsSameAs(given);
  if (!source.IsOnVolumeOf(given) || (source.Contains(given) && !is_respelling)) return Error(EFI_INVALID_PARAMETER);
  const File root = TRY(source.OpenVolume());
  if (is_respelling) {
    const Result<void> renamed = Rename(root, source.NameOnVolume(), given.NameOnVolume());
    return IsRenameRefused(renamed.Status()) ? Error(EFI_ACCESS_DENIED) : renamed;
  }

  TRY(RecoverReplacement(root, given.NameOnVolume()));
  const Location target = TRY(Location::Find(given.Path()));
  const bool copies_if_refused = !source.IsDirectory() && !target.IsDirectory();
  if (target.Exists()) {
    TRY(CheckReplaceable(target));
    Journal journal = TRY(Journal::Claim(root, target.NameOnVolume()));
    const Result<void> swapped = Swap(root, journal, source.NameOnVolume());
    if (!IsRenameRefused(swapped.Status())) return swapped;
  } else {
    const Result<void> renamed = Rename(root, source.NameOnVolume(), target.NameOnVolume());
    if (!IsRenameRefused(renamed.Status())) return renamed;
  }
  return copies_if_refused ? MoveByCopy(source, target) : Error(EFI_ACCESS_DENIED);
}

Result<FileReplacement> FileReplacement::Begin(TextView path, Attributes attributes) {
  FileReplacement replacement;
  if (path == kNulFileName) {
    replacement.file_ = TRY(ShellLibOpenFileByName(path, kFileCreate));
    return replacement;
  }
  const Location given = TRY(Location::Find(path));
  if (given.IsDirectory() || given.IsReadOnly()) return Error(EFI_ACCESS_DENIED);
  replacement.root_ = TRY(given.OpenVolume());
  TRY(RecoverReplacement(replacement.root_, given.NameOnVolume()));

  // Recovery may have put an old file back.
  const Location target = TRY(Location::Find(path));
  if (target.IsDirectory() || target.IsReadOnly()) return Error(EFI_ACCESS_DENIED);
  if (!target.ParentExists()) TRY(ShellLibCreateDirectory(ParentOf(target.Path())));
  replacement.replaces_ = target.Exists();
  if (replacement.replaces_ && attributes == Attributes::kKept) replacement.kept_ = target.Info()->Attribute;

  replacement.journal_ = TRY(Journal::Claim(replacement.root_, target.NameOnVolume()));
  const String fresh = TRY(JoinPath(ParentOf(target.Path()), LastNameOf(replacement.journal_->Names().fresh)));
  replacement.file_ = TRY(ShellLibOpenFileByName(fresh, kFileCreate));
  return replacement;
}

Result<void> FileReplacement::Commit() {
  if (!journal_) return file_.Flush();
  if (kept_) {
    FileInfo info = TRY(file_.Info());
    info->Attribute = *kept_;
    TRY(file_.SetInfo(info));
  }
  const UINT64 attributes = TRY(file_.Info())->Attribute;
  TRY(file_.Flush());
  TRY(file_.Close());

  const SideFiles& names = journal_->Names();
  if (replaces_) {
    const Result<void> swapped = Swap(root_, *journal_, names.fresh);
    if (!IsRenameRefused(swapped.Status())) return swapped;
  } else {
    const Result<void> renamed = Rename(root_, names.fresh, LastNameOf(names.target));
    if (renamed) journal_->Finish();
    if (!IsRenameRefused(renamed.Status())) return renamed;
  }
  return CommitByCopy(attributes);
}

// Where the volume cannot rename. Until the commitment is flushed, a failure leaves the target untouched and the side
// files go with the replacement; after it, the journal sees to the target.
Result<void> FileReplacement::CommitByCopy(UINT64 attributes) {
  const SideFiles& names = journal_->Names();
  if (replaces_) TRY(CopyOver(root_, names.target, names.aside));
  TRY(journal_->Commit(attributes));
  return CopyNewOver(root_, names, attributes, journal_->HandOver());
}

#include "lib/shell/replace.h"

#include "lib/base/text.h"
#include "lib/shell/chunks.h"
#include "lib/shell/recovery.h"
#include "lib/shell/tree.h"

// Names here are terminated, and lead from the `base` that comes with them: a volume's root, or the directory of the
// files that they name.

namespace {

Result<void> CheckReplaceable(const Location& target) {
  if (target.IsReadOnly() || target.IsRoot()) return Error(EFI_ACCESS_DENIED);
  if (!target.IsDirectory()) return {};
  const File directory = TRY(target.Open());
  return TRY(IsDirectoryEmpty(directory)) ? EFI_SUCCESS : EFI_ACCESS_DENIED;
}

// Sets `old`, the file at the target, aside and puts `from` in its place: a move within the volume, or the renames of
// a replacement. False, with nothing changed, where the volume refuses to rename the old file; once it has, a refusal
// of the second rename is the target's name, taken meanwhile, and EFI_ACCESS_DENIED. The old file is held open, so
// that putting it back or deleting it takes no memory.
Result<bool> Swap(FileRef root, Journal& journal, File old, TextView from) {
  const SideFiles& names = journal.Names();
  const FileInfo info = TRY(old.Info());
  const FileInfo aside = TRY(info.WithName(LastNameOf(names.aside)));
  const FileInfo back = TRY(info.WithName(LastNameOf(names.target)));
  if (const Result<void> set_aside = old.SetInfo(aside); !set_aside) {
    if (IsRenameRefused(set_aside.Status())) return false;
    return Error(set_aside.Status());
  }
  if (const Result<void> moved = Rename(root, from, names.target); !moved) {
    // Should the old file not go back, the journal puts it back at the next look; else the journal's owner gives up.
    if (!old.SetInfo(back)) journal.Release();
    return Error(IsRenameRefused(moved.Status()) ? EFI_ACCESS_DENIED : moved.Status());
  }
  Ignore(old.Delete());
  journal.Finish();
  return true;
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

Result<FileReplacement> FileReplacement::Begin(TextView path, Attributes attributes) {
  FileReplacement replacement;
  if (path == kNulFileName) {
    replacement.file_ = TRY(ShellLibOpenFileByName(path, kFileCreate));
    return replacement;
  }
  const Location given = TRY(Location::Find(path));
  if (given.IsDirectory() || given.IsReadOnly()) return Error(EFI_ACCESS_DENIED);
  replacement.root_ = TRY(given.OpenVolume());
  TRY(SeeToReplacementsForWriting(replacement.root_, given.NameOnVolume()));

  // Recovery may have put an old file back.
  const Location target = TRY(Location::Find(path));
  if (target.IsDirectory() || target.IsReadOnly()) return Error(EFI_ACCESS_DENIED);
  if (!target.ParentExists()) TRY(ShellLibCreateDirectory(ParentOf(target.Path())));
  replacement.replaces_ = target.Exists();
  replacement.keeps_attributes_ = replacement.replaces_ && attributes == Attributes::kKept;

  replacement.journal_ = TRY(Journal::Claim(replacement.root_, TRY(target.NameAsOnVolume())));
  const String fresh = TRY(JoinPath(ParentOf(target.Path()), LastNameOf(replacement.journal_->Names().fresh)));
  replacement.file_ = TRY(ShellLibOpenFileByName(fresh, kFileCreate));
  return replacement;
}

Result<void> FileReplacement::Commit() {
  if (!journal_) return file_.Flush();
  if (keeps_attributes_) TRY(TakeTargetsAttributes());
  const UINT64 attributes = TRY(file_.Info())->Attribute;
  TRY(file_.Flush());

  // The new contents stay open until they are in place or given up, so that a move of their folder meanwhile can't
  // leave them behind: the destructor deletes them by their handle.
  if (TRY(InstallByRenames())) {
    journal_->Finish();
    return file_.Close();
  }
  // A refusal at the target's name may be the name's doing: only a volume that refuses to rename what is ours alone
  // cannot rename.
  if (TRY(RenamesOwnFile())) return Error(EFI_ACCESS_DENIED);
  TRY(CheckTargetAsFound());
  TRY(file_.Close());
  return CommitByCopy(attributes);
}

// False, with nothing changed, where the volume refuses a rename. Only what Begin found is set aside or taken: the
// absence of a file, which a rename onto the name needs anyway, or a file that may be written over.
Result<bool> FileReplacement::InstallByRenames() {
  const SideFiles& names = journal_->Names();
  if (!replaces_) {
    const Result<void> renamed = Rename(root_, names.fresh, LastNameOf(names.target));
    if (IsRenameRefused(renamed.Status())) return false;
    if (!renamed) return Error(renamed.Status());
    return true;
  }
  Result<File> opened = root_.Open(CStrOf(names.target), kFileReadWrite);
  // Gone, or made read-only.
  if (opened.Status() == EFI_NOT_FOUND || opened.Status() == EFI_ACCESS_DENIED) return Error(EFI_ACCESS_DENIED);
  File old = TRY(std::move(opened));
  const FileInfo info = TRY(old.Info());
  if (info.IsDirectory() || info.IsReadOnly()) return Error(EFI_ACCESS_DENIED);
  return Swap(root_, *journal_, std::move(old), names.fresh);
}

// Whether the volume renames at all: the new contents go to their aside name, which is free, and back.
Result<bool> FileReplacement::RenamesOwnFile() {
  const SideFiles& names = journal_->Names();
  const FileInfo info = TRY(file_.Info());
  if (const Result<void> renamed = file_.SetInfo(TRY(info.WithName(LastNameOf(names.aside)))); !renamed) {
    if (IsRenameRefused(renamed.Status())) return false;
    return Error(renamed.Status());
  }
  TRY(file_.SetInfo(TRY(info.WithName(LastNameOf(names.fresh)))));
  return true;
}

// Those of the file that stands at the target now, so that a change that the line made to them stays. A file that may
// not be written over gives none: the commit fails, and the new contents, still writable, go.
Result<void> FileReplacement::TakeTargetsAttributes() {
  Result<File> standing = root_.Open(CStrOf(journal_->Names().target));
  if (standing.Status() == EFI_NOT_FOUND) return Error(EFI_ACCESS_DENIED);
  const FileInfo old = TRY(TRY(std::move(standing)).Info());
  if (old.IsDirectory() || old.IsReadOnly()) return Error(EFI_ACCESS_DENIED);
  FileInfo info = TRY(file_.Info());
  info->Attribute = old->Attribute;
  return file_.SetInfo(info);
}

// What stands at the target now is what Begin found there: nothing, or a file that may be written over.
Result<void> FileReplacement::CheckTargetAsFound() const {
  Result<File> standing = root_.Open(CStrOf(journal_->Names().target));
  if (standing.Status() == EFI_NOT_FOUND) return replaces_ ? EFI_ACCESS_DENIED : EFI_SUCCESS;
  const FileInfo info = TRY(TRY(std::move(standing)).Info());
  return replaces_ && !info.IsDirectory() && !info.IsReadOnly() ? EFI_SUCCESS : EFI_ACCESS_DENIED;
}

FileReplacement::~FileReplacement() {
  if (journal_ && journal_->IsOwned() && file_) Ignore(file_.Delete());
}

// Where the volume cannot rename. Until the commitment is flushed, a failure leaves the target untouched and the side
// files go with the replacement; after it, the journal sees to the target.
Result<void> FileReplacement::CommitByCopy(UINT64 attributes) {
  const SideFiles& names = journal_->Names();
  if (replaces_) TRY(CopyOver(root_, names.target, names.aside));
  TRY(journal_->Commit(attributes));
  return CopyNewOver(root_, names, attributes, journal_->HandOver());
}

Result<void> MoveOnVolume(const Location& source, const Location& given) {
  const bool is_respelling = source.IsSameAs(given);
  if (!source.IsOnVolumeOf(given) || (source.Contains(given) && !is_respelling)) return Error(EFI_INVALID_PARAMETER);
  const File root = TRY(source.OpenVolume());
  // The source goes for good, and nothing takes the place of a name that a running replacement holds.
  TRY(SeeToReplacementsFor(root, source.NameOnVolume(), Intent::kRemoval));
  if (is_respelling) {
    // Onto its very name a file moves without a change, as it does on a volume that can't rename.
    if (LastNameOf(TRY(source.NameAsOnVolume())) == LastNameOf(given.NameOnVolume())) return {};
    const Result<void> renamed = Rename(root, source.NameOnVolume(), given.NameOnVolume());
    return IsRenameRefused(renamed.Status()) ? Error(EFI_ACCESS_DENIED) : renamed;
  }

  TRY(SeeToReplacementsForWriting(root, given.NameOnVolume()));
  const Location target = TRY(Location::Find(given.Path()));
  const bool copies_if_refused = !source.IsDirectory() && !target.IsDirectory();
  if (target.Exists()) {
    TRY(CheckReplaceable(target));
    Journal journal = TRY(Journal::Claim(root, TRY(target.NameAsOnVolume())));
    File old = TRY(root.Open(CStrOf(journal.Names().target), kFileReadWrite));
    if (TRY(Swap(root, journal, std::move(old), source.NameOnVolume()))) return {};
  } else {
    const Result<void> renamed = Rename(root, source.NameOnVolume(), target.NameOnVolume());
    if (!IsRenameRefused(renamed.Status())) return renamed;
    // A name taken meanwhile refuses a rename on any volume; the copy would delete what took it.
    if (TRY(IsTaken(root, target.NameOnVolume()))) return Error(EFI_ACCESS_DENIED);
  }
  return copies_if_refused ? MoveByCopy(source, target) : Error(EFI_ACCESS_DENIED);
}

#include "lib/shell/replace.h"

#include "lib/base/format.h"
#include "lib/shell/tree.h"

// Names on a volume, here, lead from its root and are terminated.

namespace {

Result<bool> IsTaken(FileRef root, TextView name) {
  const EFI_STATUS status = root.Open(CStrOf(name)).Status();
  if (status != EFI_SUCCESS && status != EFI_NOT_FOUND) return Error(status);
  return status == EFI_SUCCESS;
}

// An absolute path that names nothing yet, in the directory of `neighbour`.
Result<String> SparePath(FileRef root, const Location& neighbour) {
  constexpr unsigned kTries = 10'000;
  for (unsigned number = 0; number < kTries; ++number) {
    const String name = TRY(Format(u"~NEW%04d.TMP", number));
    String path = TRY(JoinPath(ParentOf(neighbour.Path()), name));
    if (!TRY(IsTaken(root, PathOnVolume(path)))) return path;
  }
  return Error(EFI_ACCESS_DENIED);
}

Result<void> Remove(FileRef root, TextView name) { return TRY(root.Open(CStrOf(name), kFileReadWrite)).Delete(); }

// Leaves no part of a copy behind. It heeds no break, because it also serves to put an old file back.
Result<void> CopyTo(FileRef source, FileRef root, TextView name) {
  if (TRY(IsTaken(root, name))) return Error(EFI_ACCESS_DENIED);
  File copy = TRY(root.Open(CStrOf(name), kFileCreate));
  Result<void> copied = ForEachChunk(source, [&](ByteSpan chunk) { return copy.Write(chunk); });
  if (copied) copied = copy.Flush();
  if (!copied) Ignore(copy.Delete());
  return copied;
}

// To a name that is free.
Result<void> Rename(FileRef root, TextView from, TextView to) {
  File file = TRY(root.Open(CStrOf(from), kFileReadWrite));
  const FileInfo info = TRY(TRY(file.Info()).WithName(to));
  const Result<void> renamed = file.SetInfo(info);
  const bool is_refused = renamed.Status() == EFI_ACCESS_DENIED || renamed.Status() == EFI_UNSUPPORTED;
  if (!is_refused || info.IsDirectory()) return renamed;

  TRY(CopyTo(file, root, to));
  if (file.Delete()) return {};
  // Unless the original is known to be still there, the copy may be all that is left.
  if (IsTaken(root, from).ValueOr(false)) Ignore(Remove(root, to));
  return Error(EFI_ACCESS_DENIED);
}

Result<void> CheckReplaceable(const Location& target) {
  if (target.IsReadOnly() || target.IsRoot()) return Error(EFI_ACCESS_DENIED);
  if (!target.IsDirectory()) return {};
  const File directory = TRY(target.Open());
  return TRY(IsDirectoryEmpty(directory)) ? EFI_SUCCESS : EFI_ACCESS_DENIED;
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

Result<void> MoveOnVolume(const Location& source, const Location& target) {
  const bool is_respelling = source.IsSameAs(target);
  if (!source.IsOnVolumeOf(target) || (source.Contains(target) && !is_respelling)) return Error(EFI_INVALID_PARAMETER);
  const File root = TRY(source.OpenVolume());
  if (!target.Exists() || is_respelling) return Rename(root, source.NameOnVolume(), target.NameOnVolume());

  TRY(CheckReplaceable(target));
  const String aside_path = TRY(SparePath(root, target));
  const TextView aside = PathOnVolume(aside_path);
  TRY(Rename(root, target.NameOnVolume(), aside));
  // All that removing the old file or putting it back takes is had before the move, so that neither can then fail for
  // want of memory. Should one fail all the same, the old file is left under its spare name.
  const auto put_back = [&] { Ignore(Rename(root, aside, target.NameOnVolume())); };
  Result<File> old = root.Open(CStrOf(aside), kFileReadWrite);
  Result<FileInfo> back = old ? old->Info() : Result<FileInfo>(Error(old.Status()));
  if (back) back = back->WithName(target.NameOnVolume());
  if (!back) {
    if (old) Ignore(old->Close());
    put_back();
    return Error(back.Status());
  }
  const Result<void> moved = Rename(root, source.NameOnVolume(), target.NameOnVolume());
  if (moved) {
    Ignore(old->Delete());
  } else if (!old->SetInfo(*back)) {
    Ignore(old->Close());
    put_back();
  }
  return moved;
}

Result<FileReplacement> FileReplacement::Begin(TextView path) {
  FileReplacement replacement;
  if (path == kNulFileName) {
    replacement.file_ = TRY(ShellLibOpenFileByName(path, kFileCreate));
    return replacement;
  }
  const Location target = TRY(Location::Find(path));
  if (target.IsDirectory() || target.IsReadOnly()) return Error(EFI_ACCESS_DENIED);
  String draft = TRY(String::Copy(target.Path()));
  if (target.Exists()) {
    const File root = TRY(target.OpenVolume());
    replacement.target_ = std::exchange(draft, TRY(SparePath(root, target)));
  }
  replacement.file_ = TRY(ShellLibOpenFileByName(draft, kFileCreate));
  replacement.draft_ = std::move(draft);
  return replacement;
}

FileReplacement::~FileReplacement() {
  if (!draft_.empty()) Ignore(file_ ? file_.Delete() : ShellLibDeleteFileByName(draft_));
}

Result<void> FileReplacement::Commit() {
  TRY(file_.Flush());
  TRY(file_.Close());
  if (!target_.empty()) {
    const Location draft = TRY(Location::Find(draft_));
    const Location target = TRY(Location::Find(target_));
    TRY(MoveOnVolume(draft, target));
  }
  draft_.Clear();
  return {};
}

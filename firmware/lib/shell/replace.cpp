#include "lib/shell/replace.h"

#include <algorithm>

#include "lib/shell/tree.h"

// Names on a volume, here, lead from its root and are terminated.

namespace {

// A target and its two side files.
struct SideNames {
  String target;
  String fresh;  // NAME~new
  String aside;  // NAME~old

  static Result<SideNames> Of(TextView target) {
    return SideNames{
        .target = TRY(String::Copy(target)),
        .fresh = TRY(String::Join({target, kNewContentsSuffix})),
        .aside = TRY(String::Join({target, kOldContentsSuffix})),
    };
  }
};

Result<bool> IsTaken(FileRef root, TextView name) {
  const EFI_STATUS status = root.Open(CStrOf(name)).Status();
  if (status != EFI_SUCCESS && status != EFI_NOT_FOUND) return Error(status);
  return status == EFI_SUCCESS;
}

Result<void> RemoveIfThere(FileRef root, TextView name) {
  Result<File> file = root.Open(CStrOf(name), kFileReadWrite);
  if (file.Status() == EFI_NOT_FOUND) return {};
  return TRY(std::move(file)).Delete();
}

// How a volume that cannot rename answers a SetInfo that changes the name.
bool IsRenameRefused(EFI_STATUS status) { return status == EFI_ACCESS_DENIED || status == EFI_UNSUPPORTED; }

// To a name that is free.
Result<void> Rename(FileRef root, TextView from, TextView to) {
  const File file = TRY(root.Open(CStrOf(from), kFileReadWrite));
  return file.SetInfo(TRY(TRY(file.Info()).WithName(to)));
}

// Makes `name` a flushed copy of `source`, over whatever stood there, with the source's attributes. It heeds no break,
// since recovery relies on it, and what it leaves after a failure is the caller's.
Result<void> CopyOver(FileRef root, FileRef source, TextView name) {
  const UINT64 attributes = TRY(source.Info())->Attribute & ~(EFI_FILE_DIRECTORY | EFI_FILE_READ_ONLY);
  TRY(RemoveIfThere(root, name));
  const File copy = TRY(root.Open(CStrOf(name), kFileCreate, attributes));
  TRY(source.Seek(0));
  TRY(ForEachChunk(source, [&](ByteSpan chunk) { return copy.Write(chunk); }));
  return copy.Flush();
}

// Makes NAME~new the target while NAME~old, the old file or the marker, is there: by a rename if it can, else by a
// copy over NAME.
Result<void> Install(FileRef root, const SideNames& names) {
  if (!TRY(IsTaken(root, names.target))) {
    const Result<void> renamed = Rename(root, names.fresh, names.target);
    if (!IsRenameRefused(renamed.Status())) return renamed;
  }
  {
    const File fresh = TRY(root.Open(CStrOf(names.fresh)));
    TRY(CopyOver(root, fresh, names.target));
  }
  return RemoveIfThere(root, names.fresh);
}

// Puts NAME~old back as NAME; a copy that fails half-way is taken away again.
Result<void> PutBack(FileRef root, const SideNames& names) {
  const Result<void> renamed = Rename(root, names.aside, names.target);
  if (!IsRenameRefused(renamed.Status())) return renamed;
  {
    const File old = TRY(root.Open(CStrOf(names.aside)));
    if (const Result<void> copied = CopyOver(root, old, names.target); !copied) {
      Ignore(RemoveIfThere(root, names.target));
      return copied;
    }
  }
  return RemoveIfThere(root, names.aside);
}

// Finishes or undoes whatever an interrupted replacement of NAME, or move onto it, left; see replace.h.
Result<void> Recover(FileRef root, const SideNames& names) {
  const bool has_target = TRY(IsTaken(root, names.target));
  const bool has_fresh = TRY(IsTaken(root, names.fresh));
  const bool has_aside = TRY(IsTaken(root, names.aside));
  if (has_fresh && has_aside) {
    TRY(Install(root, names));
    return RemoveIfThere(root, names.aside);
  }
  if (has_target || has_fresh) {
    TRY(RemoveIfThere(root, names.fresh));
    return RemoveIfThere(root, names.aside);
  }
  return has_aside ? PutBack(root, names) : Result<void>();
}

// Sets an existing NAME aside as NAME~old and puts `from` in its place. The old file is held open, so that putting it
// back or deleting it needs no memory. EFI_ACCESS_DENIED or EFI_UNSUPPORTED, with nothing changed, where the volume
// cannot rename.
Result<void> Swap(FileRef root, const SideNames& names, TextView from) {
  File old = TRY(root.Open(CStrOf(names.target), kFileReadWrite));
  const FileInfo info = TRY(old.Info());
  const FileInfo aside = TRY(info.WithName(names.aside));
  const FileInfo back = TRY(info.WithName(names.target));
  TRY(old.SetInfo(aside));
  const Result<void> moved = Rename(root, from, names.target);
  if (moved) {
    Ignore(old.Delete());  // else the next recovery deletes it
  } else {
    Ignore(old.SetInfo(back));  // else the next recovery puts it back
  }
  return moved;
}

// Whether the volume has room to overwrite NAME in place with `fresh`.
Result<void> CheckRoomToOverwrite(FileRef root, FileRef fresh, TextView target) {
  const Bytes info = TRY(fresh.RawInfo(EFI_FILE_SYSTEM_INFO_ID));
  const UINT64 free = TRY(ReadAt<UINT64>(info, offsetof(EFI_FILE_SYSTEM_INFO, FreeSpace)));
  const UINT64 block = std::max<UINT64>(TRY(ReadAt<UINT32>(info, offsetof(EFI_FILE_SYSTEM_INFO, BlockSize))), 1);
  const UINT64 size = TRY(fresh.Info())->FileSize;
  const UINT64 needed = size / block * block + (size % block != 0 ? block : 0);
  const Result<File> old = root.Open(CStrOf(target));
  const UINT64 freed = old ? TRY(old->Info())->PhysicalSize : 0;
  return free + freed >= needed ? EFI_SUCCESS : EFI_VOLUME_FULL;
}

// The replacement of a volume that cannot rename, with NAME~old as the marker of the overwrite.
Result<void> Overwrite(FileRef root, const SideNames& names) {
  {
    const File marker = TRY(root.Open(CStrOf(names.aside), kFileCreate));
    TRY(marker.Flush());
  }
  TRY(Install(root, names));
  Ignore(RemoveIfThere(root, names.aside));  // else the next recovery deletes it
  return {};
}

Result<void> CheckReplaceable(const Location& target) {
  if (target.IsReadOnly() || target.IsRoot()) return Error(EFI_ACCESS_DENIED);
  if (!target.IsDirectory()) return {};
  const File directory = TRY(target.Open());
  return TRY(IsDirectoryEmpty(directory)) ? EFI_SUCCESS : EFI_ACCESS_DENIED;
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

Result<void> MoveOnVolume(const Location& source, const Location& given) {
  const bool is_respelling = source.IsSameAs(given);
  if (!source.IsOnVolumeOf(given) || (source.Contains(given) && !is_respelling)) return Error(EFI_INVALID_PARAMETER);
  const File root = TRY(source.OpenVolume());
  if (is_respelling) {
    const Result<void> renamed = Rename(root, source.NameOnVolume(), given.NameOnVolume());
    return IsRenameRefused(renamed.Status()) ? Error(EFI_ACCESS_DENIED) : renamed;
  }

  const SideNames names = TRY(SideNames::Of(given.NameOnVolume()));
  TRY(Recover(root, names));
  const Location target = TRY(Location::Find(given.Path()));
  const bool copies_if_refused = !source.IsDirectory() && !target.IsDirectory();
  if (target.Exists()) {
    TRY(CheckReplaceable(target));
    const Result<void> swapped = Swap(root, names, source.NameOnVolume());
    if (!IsRenameRefused(swapped.Status())) return swapped;
  } else {
    const Result<void> renamed = Rename(root, source.NameOnVolume(), names.target);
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
  SideNames names = TRY(SideNames::Of(given.NameOnVolume()));
  TRY(Recover(replacement.root_, names));

  // Recovery may have put an old file back.
  const Location target = TRY(Location::Find(path));
  if (target.IsDirectory() || target.IsReadOnly()) return Error(EFI_ACCESS_DENIED);
  replacement.replaces_ = target.Exists();
  if (replacement.replaces_ && attributes == Attributes::kKept) replacement.attributes_ = target.Info()->Attribute;
  String draft = TRY(String::Join({target.Path(), kNewContentsSuffix}));
  replacement.file_ = TRY(ShellLibOpenFileByName(draft, kFileCreate));
  replacement.draft_ = std::move(draft);
  replacement.target_ = std::move(names.target);
  return replacement;
}

FileReplacement::~FileReplacement() {
  if (!draft_.empty()) Ignore(file_ ? file_.Delete() : ShellLibDeleteFileByName(draft_));
}

Result<void> FileReplacement::Commit() {
  if (target_.empty()) {
    draft_.Clear();
    return file_.Flush();
  }
  if (attributes_ != 0) {
    FileInfo info = TRY(file_.Info());
    info->Attribute = attributes_;
    TRY(file_.SetInfo(info));
  }
  TRY(file_.Flush());
  TRY(file_.Close());

  const SideNames names = TRY(SideNames::Of(target_));
  const Result<void> renamed = replaces_ ? Swap(root_, names, names.fresh) : Rename(root_, names.fresh, names.target);
  if (renamed) {
    draft_.Clear();
    return {};
  }
  if (!IsRenameRefused(renamed.Status())) {
    // Unless the old file is known to be back, NAME~new may be what the next recovery finishes with.
    if (replaces_ && !IsTaken(root_, names.target).ValueOr(false)) draft_.Clear();
    return renamed;
  }
  {
    const File fresh = TRY(root_.Open(CStrOf(names.fresh)));
    TRY(CheckRoomToOverwrite(root_, fresh, names.target));
  }
  // From here on NAME~new is whole and may be what recovery finishes with, so it stays after a failure.
  draft_.Clear();
  return Overwrite(root_, names);
}

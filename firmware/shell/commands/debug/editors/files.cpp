#include "shell/commands/debug/editors/files.h"

#include "lib/base/text.h"

namespace shell::debug1::editors {
namespace {

bool FileNameCharAllowed(CHAR16 character) { return character >= u' ' && !TextView(u"\"*/<>?|").contains(character); }

Result<void> CheckCreatable(TextView name) {
  ShellFile probe = TRY(ShellLibOpenFileByName(name, kFileCreate));
  const Result<void> deleted = probe.Delete();
  return deleted.Status() == EFI_WARN_DELETE_FAILURE ? Error(EFI_ACCESS_DENIED) : deleted;
}

Result<void> TakeOverAttributes(FileRef file, const Location& old_file) {
  if (!old_file.Exists()) return {};
  FileInfo info = TRY(file.Info());
  const UINT64 attributes = old_file.Info()->Attribute;
  if (std::exchange(info->Attribute, attributes) == attributes) return {};
  return file.SetInfo(info);
}

}  // namespace

bool EditFileNameAllowed(TextView name) {
  constexpr size_t kLongestBaseName = 255;
  const TextView base = Mid(name, name.find_last_of(u"\\:") + 1);
  return !base.empty() && base.size() <= kLongestBaseName && std::ranges::all_of(name, FileNameCharAllowed);
}

Result<String> FirstFreeNewFileName(TextView extension) {
  for (UINT64 number = 0;; ++number) {
    String name = TRY(Format(u"NewFile%ld.%s", number, extension));
    if (!TRY(Location::Find(name)).Exists()) return name;
  }
}

Result<WholeFile> LoadWholeFile(TextView name) {
  Result<ShellFile> opened = ShellLibOpenFileByName(name);
  if (opened.Status() == EFI_NOT_FOUND) {
    TRY(CheckCreatable(name));
    return WholeFile();
  }
  const ShellFile file = TRY(opened);
  const FileInfo info = TRY(file.Info());
  if (info.IsDirectory()) return Error(EFI_INVALID_PARAMETER);
  Result<Bytes> contents = file.ReadAll();
  if (!contents && contents.Status() != EFI_OUT_OF_RESOURCES) return Error(EFI_LOAD_ERROR);
  return WholeFile{.contents = TRY(contents), .exists = true, .is_read_only = info.IsReadOnly()};
}

Result<void> SaveWholeFile(TextView name, StatusBar& status, FunctionRef<Result<void>(FileRef)> write) {
  const Result<Location> target = Location::Find(name);
  if (target && target->IsDirectory()) return status.Fail(EFI_LOAD_ERROR, u"Directory Can Not Be Saved");
  if (target && target->IsReadOnly()) return status.Fail(EFI_LOAD_ERROR, u"Read Only File Can Not Be Saved");
  Result<FileReplacement> draft = target ? FileReplacement::Begin(name) : Error(target.Status());
  if (!draft) return status.Fail(EFI_LOAD_ERROR, u"Create File Failed");
  if (write(draft->Contents()) && TakeOverAttributes(draft->Contents(), *target) && draft->Commit()) return {};
  return status.Fail(EFI_LOAD_ERROR, u"Write File Failed");
}

}  // namespace shell::debug1::editors

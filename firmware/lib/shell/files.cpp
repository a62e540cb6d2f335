#include "lib/shell/files.h"

#include "lib/base/function_ref.h"
#include "lib/base/path.h"
#include "lib/base/text.h"
#include "lib/shell/binding.h"
#include "lib/shell/paths.h"
#include "lib/shell/recovery.h"
#include "lib/shell/text.h"

namespace {

Result<ShellFile> OpenThroughShell(TextView name, UINT64 mode) {
  SHELL_FILE_HANDLE handle = nullptr;
  const Terminated terminated(name);
  const EFI_STATUS status = gShellLibProtocol->OpenFileByName(TRY(terminated.CStr()), &handle, mode);
  if (status == EFI_NOT_FOUND && AsCreated(name) != name) return OpenThroughShell(AsCreated(name), mode);
  TRY(status);
  return ShellFile(handle);
}

Result<void> SetAttributes(FileRef file, UINT64 attributes) {
  FileInfo info = TRY(file.Info());
  if (std::exchange(info->Attribute, attributes) == attributes) return {};
  return file.SetInfo(info);
}

Result<ShellFile> CreateNewFile(const String& name, UINT64 mode, UINT64 attributes) {
  String parent = TRY(String::Copy(name));
  PathNormalize(parent);
  if (PathCutLastItem(parent)) Ignore(ShellLibCreateDirectory(parent));

  ShellFile file = TRY(OpenThroughShell(name, mode));
  const Result<void> marked = SetAttributes(file, attributes);
  if (marked) return file;
  Ignore(file.Delete());
  return Error(marked.Status());
}

Result<ShellFile> OpenOrCreateFile(TextView name, UINT64 mode, UINT64 attributes) {
  // The shell's streams and variable files are no entries of any volume.
  if (name.starts_with(u'>')) return Error(EFI_INVALID_PARAMETER);
  Result<ShellFile> existing = OpenThroughShell(name, mode & ~EFI_FILE_MODE_CREATE);
  if (existing.Status() == EFI_NOT_FOUND) return CreateNewFile(TRY(String::Copy(AsCreated(name))), mode, attributes);
  if (existing && TRY(existing->Info()).IsDirectory()) return Error(EFI_ACCESS_DENIED);
  return existing;
}

// "fs0:" or "fs0:\".
bool IsBareMapping(TextView name) {
  const auto [mapping, rest, found] = SplitOnce(name, u':');
  if (!found || (!rest.empty() && rest != u"\\" && rest != u"/")) return false;
  const Result<String> terminated = String::Join({mapping, u":"});
  return terminated && gShellLibProtocol->GetDevicePathFromMap(terminated->CStr()) != nullptr;
}

// Through recovery's door, as the shell's own opens are.
Result<File> OpenWithin(FileRef directory, TextView name) {
  const Terminated terminated(name);
  return OpenThroughRecovery(directory, TRY(terminated.CStr()));
}

// A search passes over whatever does not open, but running out of memory must not make it settle for a later file.
Result<String> IfFile(Result<String> candidate) {
  if (!candidate) return candidate;
  const Result<void> test = ShellLibIsFile(*candidate);
  if (test) return candidate;
  return Error(test.Status() == EFI_OUT_OF_RESOURCES ? EFI_OUT_OF_RESOURCES : EFI_NOT_FOUND);
}

bool IsMiss(const Result<String>& search) { return search.Status() == EFI_NOT_FOUND; }

// A name of one item, and more than dots and blanks: trimmed as a made name would be, it is still that item.
bool IsSingleItem(TextView name) {
  return name.find_first_of(u"\\/:") == TextView::npos && name.find_first_not_of(u". ") != TextView::npos;
}

// The directories that one look-up along the path has opened. Opening "DIRECTORY\NAME" resolves the directory and
// then opens the name in it, so for a name of one item the search does just that, once for each directory rather
// than for each name and extension that it tries there; a directory that isn't there holds none of them. Where the
// joined name is anything else, it is opened as it stands. A directory behind a mapping is opened from the root of
// that mapping, which the search opens once: a path that begins at the root leads to the same place from there.
class SearchedDirectories {
 public:
  // `joined` gives the name that is found, the directory and the name put together.
  Result<String> IfFileWithin(TextView directory, TextView name, FunctionRef<Result<String>()> joined) {
    if (gShellLibProtocol == nullptr || !IsSingleItem(name) || directory.empty() || directory.starts_with(u'>') ||
        TextView(u"\\/").contains(directory.back())) {
      return IfFile(joined());
    }
    const Directory& opened = *TRY(Open(directory));
    if (opened.is_missing) return Error(EFI_NOT_FOUND);
    if (!opened.Ref()) return IfFile(joined());
    Result<File> file = OpenWithin(opened.Ref(), name);
    if (file.Status() == EFI_NOT_FOUND && AsCreated(name) != name) file = OpenWithin(opened.Ref(), AsCreated(name));
    if (!file) return Error(file.Status() == EFI_OUT_OF_RESOURCES ? EFI_OUT_OF_RESOURCES : EFI_NOT_FOUND);
    const Result<FileInfo> info = file->Info();
    if (info.Status() == EFI_OUT_OF_RESOURCES) return Error(info.Status());
    if (info && info->IsDirectory()) return Error(EFI_NOT_FOUND);
    return joined();
  }

 private:
  // Neither file is open unless it is a directory in which names can be opened. The name is one of the search's: it
  // lies in "path" or "cwd", which stay as they are while the search goes on.
  struct Directory {
    TextView name;
    bool is_missing = false;
    ShellFile through_shell;
    File within_root;

    FileRef Ref() const { return through_shell ? FileRef(through_shell.Get()) : FileRef(within_root.Get()); }
  };

  Result<const Directory*> Open(TextView name) {
    if (const Directory* known = opened_.FindIf([name](const Directory& kept) { return kept.name == name; })) {
      return known;
    }
    Directory directory = {.name = name};
    const TextView mapping = MappingOf(name);
    const bool is_behind_mapping = !mapping.empty() && mapping.size() < name.size();
    const EFI_STATUS status =
        (is_behind_mapping ? OpenFromRoot(directory, mapping) : OpenThroughShell(directory)).Status();
    if (status == EFI_OUT_OF_RESOURCES) return Error(status);
    directory.is_missing = status == EFI_NOT_FOUND;
    if (status == EFI_SUCCESS) TRY(KeepOnlyADirectory(directory));
    TRY(opened_.Append(std::move(directory)));
    return &opened_.back();
  }

  Result<void> OpenFromRoot(Directory& directory, TextView mapping) {
    const Directory& root = *TRY(Open(mapping));
    if (root.is_missing) return EFI_NOT_FOUND;
    if (!root.Ref()) return EFI_UNSUPPORTED;
    const Terminated name(Mid(directory.name, mapping.size()));
    directory.within_root = TRY(OpenDirectory(root.Ref(), TRY(name.CStr())));
    return {};
  }

  static Result<void> OpenThroughShell(Directory& directory) {
    SHELL_FILE_HANDLE handle = nullptr;
    const Terminated terminated(directory.name);
    const CHAR16* name = TRY(terminated.CStr());
    const EFI_STATUS status = MappingOf(directory.name) == directory.name
                                  ? OpenRootOf(name, handle)
                                  : gShellLibProtocol->OpenFileByName(name, &handle, EFI_FILE_MODE_READ);
    TRY(status);
    directory.through_shell = ShellFile(handle);
    return {};
  }

  // A mapping's root is opened from the device that it names, with no file name to resolve, and by its name where the
  // shell gives no device for it. Where that device has no file system whose root opens, the names behind the mapping
  // may still open: the search opens them whole.
  static EFI_STATUS OpenRootOf(const CHAR16* mapping, SHELL_FILE_HANDLE& handle) {
    const EFI_DEVICE_PATH_PROTOCOL* device = gShellLibProtocol->GetDevicePathFromMap(mapping);
    if (device == nullptr) return gShellLibProtocol->OpenFileByName(mapping, &handle, EFI_FILE_MODE_READ);
    const EFI_STATUS status = gShellLibProtocol->OpenRoot(device, &handle);
    return status == EFI_NOT_FOUND ? EFI_UNSUPPORTED : status;
  }

  static Result<void> KeepOnlyADirectory(Directory& directory) {
    const Result<FileInfo> info = directory.Ref().Info();
    if (info.Status() == EFI_OUT_OF_RESOURCES) return info.Status();
    if (!info || !info->IsDirectory()) {
      Ignore(directory.through_shell.Close());
      Ignore(directory.within_root.Close());
    }
    return {};
  }

  Vector<Directory> opened_;
};

// One look-up reads "cwd" and "path" once, for all of the names that it tries.
class PathSearch {
 public:
  PathSearch() : cwd_(ShellLibGetEnv(u"cwd")), path_(ShellLibGetEnv(u"path").value_or(u"")) {}

  Result<String> Find(TextView name) {
    Result<String> found = IfFile(String::Copy(name));
    if (!IsMiss(found)) return found;
    // The shell opens a name of one item that is none of its own files in "cwd", so that has been tried.
    const bool was_in_cwd = IsSingleItem(name) && !name.starts_with(u'>') && !EqualsNoCase(name, kNulFileName);
    if (cwd_ && !was_in_cwd) {
      found = directories_.IfFileWithin(*cwd_, name, [&] { return String::Join({*cwd_, u"\\", name}); });
    }

    for (TextView path = path_; IsMiss(found) && !path.empty();) {
      const auto halves = SplitOnce(path, u';');
      TextView directory = halves.before;
      TextView item = name;
      // As JoinPath puts them together.
      if (directory.ends_with(u'\\')) directory.remove_suffix(1);
      if (item.starts_with(u'\\')) item.remove_prefix(1);
      found = directories_.IfFileWithin(directory, item, [&] { return JoinPath(halves.before, name); });
      path = halves.after;
    }
    return found;
  }

 private:
  std::optional<TextView> cwd_;
  TextView path_;
  SearchedDirectories directories_;
};

}  // namespace

Result<void> ShellFile::Close() { return file_ != nullptr ? gShellLibProtocol->CloseFile(Release()) : EFI_SUCCESS; }

Result<void> ShellFile::Delete() {
  const EFI_STATUS status = gShellLibProtocol->DeleteFile(Release());
  if (status != EFI_SUCCESS) return Error(status);
  return {};
}

Result<ShellFile> ShellLibOpenFileByName(TextView name, UINT64 mode, UINT64 attributes) {
  if (gShellLibProtocol == nullptr) return Error(EFI_UNSUPPORTED);
  const bool creates = (mode & EFI_FILE_MODE_CREATE) != 0;
  if (creates && (attributes & EFI_FILE_DIRECTORY) != 0) return ShellLibCreateDirectory(name);
  return creates && name != kNulFileName ? OpenOrCreateFile(name, mode, attributes) : OpenThroughShell(name, mode);
}

Result<ShellFile> ShellLibOpenFileByDevicePath(const EFI_DEVICE_PATH_PROTOCOL* path, UINT64 mode, UINT64 attributes) {
  if (gShellLibProtocol == nullptr) return Error(EFI_UNSUPPORTED);
  const String name = String::Adopt(path != nullptr ? gShellLibProtocol->GetFilePathFromDevicePath(path) : nullptr);
  if (name.empty()) return Error(EFI_INVALID_PARAMETER);
  return ShellLibOpenFileByName(name, mode, attributes);
}

Result<ShellFile> ShellLibCreateDirectory(TextView name) {
  if (gShellLibProtocol == nullptr) return Error(EFI_UNSUPPORTED);
  const String terminated = TRY(String::Copy(name));
  SHELL_FILE_HANDLE handle = nullptr;
  TRY(gShellLibProtocol->CreateFile(terminated.CStr(), EFI_FILE_DIRECTORY, &handle));
  return ShellFile(handle);
}

Result<void> ShellLibDeleteFileByName(TextView name) {
  return TRY(ShellLibOpenFileByName(name, kFileReadWrite)).Delete();
}

Result<void> ShellLibIsDirectory(TextView name) {
  const Result<ShellFile> file = ShellLibOpenFileByName(name);
  if (!file) return gShellLibProtocol != nullptr && IsBareMapping(name) ? EFI_SUCCESS : file.Status();
  const Result<FileInfo> info = file->Info();
  if (info.Status() == EFI_OUT_OF_RESOURCES) return info.Status();
  return info && info->IsDirectory() ? EFI_SUCCESS : EFI_NOT_FOUND;
}

Result<void> ShellLibIsFile(TextView name) {
  const Result<FileInfo> info = TRY(ShellLibOpenFileByName(name)).Info();
  if (info.Status() == EFI_OUT_OF_RESOURCES) return info.Status();
  // The shell's own files have no information.
  return info && info->IsDirectory() ? EFI_NOT_FOUND : EFI_SUCCESS;
}

Result<void> ShellLibIsFileOnPath(TextView name) { return ShellLibFindFileOnPath(name).Status(); }

Result<void> ShellLibFileExists(TextView pattern) { return FindMatches(pattern).Status(); }

Result<String> ShellLibFindFileOnPath(TextView name) { return PathSearch().Find(name); }

Result<String> ShellLibFindFileOnPathExt(TextView name, TextView extensions) {
  PathSearch search;
  Result<String> found = search.Find(name);
  for (const TextView extension : Split(extensions, u';')) {
    if (!IsMiss(found) || extension.empty()) continue;
    const String extended = TRY(String::Join({name, extension}));
    found = search.Find(extended);
  }
  return found;
}

FileList::View FileList::Matches() const {
  static constinit LIST_LINK none = {&none, &none};
  return View(head_ != nullptr ? head_->Link : none);
}

size_t FileList::size() const {
  size_t count = 0;
  for ([[maybe_unused]] const EFI_SHELL_FILE_INFO& match : *this) ++count;
  return count;
}

Result<void> FileList::MakeHead() {
  if (gShellLibProtocol == nullptr) return Error(EFI_UNSUPPORTED);
  if (head_ != nullptr) return {};
  head_ = TRY(Make<EFI_SHELL_FILE_INFO>()).Release();
  InitEmptyList(&head_->Link);
  return {};
}

Result<void> FileList::AddOpened(TextView pattern, UINT64 mode) {
  const String clean = TRY(ShellLibStripQuotesCopy(pattern));
  TRY(MakeHead());
  const EFI_STATUS opened = gShellLibProtocol->OpenFileList(clean.CStr(), mode, &head_);
  const EFI_STATUS trimmed = gShellLibProtocol->RemoveDupInFileList(&head_);
  if (empty() && opened != EFI_OUT_OF_RESOURCES) return Error(EFI_NOT_FOUND);
  return EFI_ERROR(opened) ? opened : trimmed;
}

Result<void> FileList::Add(TextView pattern) {
  const String clean = TRY(ShellLibStripQuotesCopy(pattern));
  const Result<String> absolute = AbsolutePath(clean);
  if (!absolute) return Error(absolute.Status() == EFI_NO_MAPPING ? EFI_NOT_FOUND : absolute.Status());
  TRY(MakeHead());
  const EFI_SHELL_FILE_INFO* last = Matches().Last();
  const EFI_STATUS found = gShellLibProtocol->FindFiles(absolute->CStr(), &head_);
  if (Matches().Last() == last && found != EFI_OUT_OF_RESOURCES) return Error(EFI_NOT_FOUND);
  TRY(found);
  // The matches of one pattern are distinct.
  return last != nullptr ? gShellLibProtocol->RemoveDupInFileList(&head_) : EFI_SUCCESS;
}

Result<void> FileList::ShellLibFreeFileList() {
  EFI_SHELL_FILE_INFO* head = std::exchange(head_, nullptr);
  return head != nullptr ? gShellLibProtocol->FreeFileList(&head) : EFI_SUCCESS;
}

Result<FileList> ShellLibOpenFileList(TextView pattern, UINT64 mode) {
  FileList list;
  TRY(list.AddOpened(pattern, mode));
  return list;
}

Result<FileList> FindMatches(TextView pattern) {
  FileList list;
  TRY(list.Add(pattern));
  return list;
}

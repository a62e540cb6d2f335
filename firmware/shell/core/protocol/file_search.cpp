#include "shell/core/protocol/file_search.h"

#include "lib/base/list.h"
#include "lib/base/path.h"
#include "lib/base/scope.h"
#include "lib/base/sort.h"
#include "lib/base/text.h"
#include "lib/device_path/locate.h"
#include "lib/services/collation.h"
#include "lib/services/file_handle.h"
#include "lib/shell/recovery.h"
#include "shell/core/protocol/files.h"
#include "shell/core/protocol/mappings.h"
#include "shell/core/protocol/paths.h"
#include "shell/core/state/handle_paths.h"

namespace shell {
namespace {

using Nodes = ListView<&EFI_SHELL_FILE_INFO::Link>;

TextView FirstMapName(TextView names) { return SplitOnce(names, u';').before; }

Result<String> FullName(TextView directory, TextView name) {
  String path = TRY(String::Join({directory, directory.ends_with(u'\\') ? u"" : u"\\", name}));
  PathNormalize(path);
  return path;
}

// `pattern` is what is left of it below the directory.
Result<void> ShellFindFilesWalk(FileRef directory, TextView path, TextView pattern, FoundFiles& found) {
  const auto [element, rest, goes_on] = SplitOnce(pattern, u'\\');
  const String element_pattern = TRY(String::Copy(element));
  for (FoundFile& file : TRY(ShellReadDirectory(directory, path, &element_pattern))) {
    if (goes_on && file.info.IsDotEntry()) continue;
    if (rest.empty()) {
      TRY(found.Append(std::move(file)));
    } else if (file.info.IsDirectory()) {
      TRY(ShellFindFilesWalk(TRY(OpenDirectory(directory, file.info.Name())), file.full_name, rest, found));
    }
  }
  return {};
}

void ShellFileInfoFree(EFI_SHELL_FILE_INFO& node) {
  Nodes::Remove(node);
  if (node.Handle != nullptr) Ignore(ShellCloseFile(ShellCommandHandleToFile(node.Handle)));
  for (const void* block : std::initializer_list<const void*>{node.Info, node.FileName, node.FullName, &node}) {
    if (block != nullptr) PoolRelease(block);
  }
}

Result<void> ShellFileInfoCreate(EFI_SHELL_FILE_INFO& list, FoundFile file) {
  EFI_SHELL_FILE_INFO& node = *TRY(Make<EFI_SHELL_FILE_INFO>()).Release();
  Nodes(list.Link).Append(node);
  // A root has no name of its own.
  node.FileName = TRY(TRY(String::Copy(file.info.Name().empty() ? u"\\" : file.info.Name())).Release());
  node.FullName = TRY(file.full_name.Release());
  node.Info = file.info.Release();
  return {};
}

}  // namespace

Result<FoundFiles> ShellReadDirectory(FileRef directory, TextView path, const String* pattern) {
  // As a listing shows it, so that each target is found whole, and no side file at all.
  Vector<FileInfo> entries = TRY(ListWholeDirectory(directory));
  if (entries.empty()) return Error(EFI_NOT_FOUND);
  FoundFiles files;
  for (FileInfo& entry : entries) {
    if (pattern != nullptr && !MatchesPattern(entry.Name().data(), pattern->CStr())) continue;
    TRY(files.Append({TRY(FullName(path, entry.Name())), std::move(entry)}));
  }
  return files;
}

Result<FoundFiles> ShellFindFiles(TextView pattern) {
  if (!pattern.contains(u':')) return Error(EFI_INVALID_PARAMETER);
  String normal = TRY(String::Copy(pattern));
  PathNormalize(normal);
  auto [mapping, path, has_colon] = SplitOnce(normal, u':');
  if (path.starts_with(u'\\')) path.remove_prefix(1);

  String root_name = TRY(String::Join({mapping, u":\\"}));
  const Result<DevicePath> root_path = ShellDevicePathFromFilePath(root_name);
  if (!root_path) return Error(root_path.Status() == EFI_NOT_FOUND ? EFI_INVALID_PARAMETER : root_path.Status());
  const EFI_HANDLE volume = TRY(LocateDevice(*root_path, EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID)).handle;
  const File root = TRY(File::OpenVolume(volume));

  FoundFiles found;
  if (path.empty()) {
    TRY(found.Append({std::move(root_name), TRY(root.Info())}));
    return found;
  }
  // Whichever name of the volume was asked for, what is found goes by its first.
  const String names = TRY(ShellMapNamesOf(TRY(DevPathOfHandle(volume))));
  TRY(ShellFindFilesWalk(root, names.empty() ? root_name : FirstMapName(names), path, found));
  return found;
}

Result<FoundFiles> ShellFindFilesInDir(FileRef directory) {
  const String name = TRY(FileHandleFullName(directory));
  if (!TRY(directory.Info()).IsDirectory()) return Error(EFI_NOT_FOUND);
  const String path = TRY(String::Join({FirstMapName(ShellCommandHandlePath(directory.Get())), name}));
  return ShellReadDirectory(directory, path, nullptr);
}

Result<void> AppendToFileList(EFI_SHELL_FILE_INFO*& list, FoundFiles files) {
  if (files.empty()) return {};
  EFI_SHELL_FILE_INFO* added = TRY(Make<EFI_SHELL_FILE_INFO>()).Release();
  InitEmptyList(&added->Link);
  ScopeGuard free_added([added] { ShellFreeFileList(added); });
  for (FoundFile& file : files) TRY(ShellFileInfoCreate(*added, std::move(file)));

  if (list == nullptr) {
    list = added;
    free_added.Dismiss();
    return {};
  }
  for (EFI_SHELL_FILE_INFO& node : Nodes(added->Link)) {
    Nodes::Remove(node);
    Nodes(list->Link).Append(node);
  }
  return {};
}

Result<void> ShellOpenFileList(EFI_SHELL_FILE_INFO& list, TextView path, UINT64 mode) {
  const Result<String> pattern = ShellAbsolutePath(path);
  if (!pattern) return pattern.Status() == EFI_NOT_FOUND ? EFI_INVALID_PARAMETER : pattern.Status();
  EFI_SHELL_FILE_INFO* head = &list;
  TRY(AppendToFileList(head, TRY(ShellFindFiles(*pattern))));

  // Whatever the list holds that was found but not yet opened is opened now, however it came to be in it.
  bool opened_any = false;
  for (EFI_SHELL_FILE_INFO& node : Nodes(list.Link)) {
    if (node.Status != EFI_SUCCESS || node.Handle != nullptr) continue;
    const Result<EFI_FILE_PROTOCOL*> file = ShellOpenFileByName(node.FullName, mode);
    node.Status = file.Status();
    node.Handle = file.ValueOr(nullptr);
    opened_any = true;
  }
  return opened_any ? Result<void>() : EFI_NOT_FOUND;
}

Result<void> ShellRemoveDupInFileList(EFI_SHELL_FILE_INFO& list) {
  struct Entry {
    EFI_SHELL_FILE_INFO* node;
    size_t place;
  };
  Vector<Entry> entries;
  for (EFI_SHELL_FILE_INFO& node : Nodes(list.Link)) TRY(entries.Append({&node, entries.size()}));
  const auto compare = [](const Entry& first, const Entry& second) {
    return CompareStringsNoCase(first.node->FullName, second.node->FullName);
  };
  Sort(entries, [&](const Entry& first, const Entry& second) {
    const INTN order = compare(first, second);
    return order != 0 ? order < 0 : first.place < second.place;
  });
  for (size_t i = entries.size(); i-- > 1;) {
    if (compare(entries[i - 1], entries[i]) == 0) ShellFileInfoFree(*entries[i].node);
  }
  return {};
}

void ShellFreeFileList(EFI_SHELL_FILE_INFO* list) {
  for (EFI_SHELL_FILE_INFO& node : Nodes(list->Link)) ShellFileInfoFree(node);
  PoolRelease(list);
}

}  // namespace shell

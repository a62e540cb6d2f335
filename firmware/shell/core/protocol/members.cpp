#include "shell/core/protocol/members.h"

#include "lib/base/text.h"
#include "lib/services/file_handle.h"
#include "shell/core/line/execute.h"
#include "shell/core/protocol/aliases.h"
#include "shell/core/protocol/file_search.h"
#include "shell/core/protocol/files.h"
#include "shell/core/protocol/help.h"
#include "shell/core/protocol/mappings.h"
#include "shell/core/protocol/paths.h"
#include "shell/core/state/handle_paths.h"
#include "shell/core/state/kept_strings.h"
#include "shell/core/state/script_stack.h"
#include "shell/core/state/variables.h"
#include "shell/handles/guid_names.h"
#include "shell/handles/names.h"

namespace shell {
namespace {

// Variables and aliases.

// Each name with its terminator, so that the string's own makes the list end in an empty name.
Result<String> VariableNames() {
  String names;
  for (const SHELL_ENV_CACHE_NODE& variable : ShellEnvList()) {
    TRY(names.Append(variable.Key));
    TRY(names.Append(u'\0'));
  }
  TRY(names.Append(u'\0'));
  return names;
}

const CHAR16* EFIAPI GetEnvEx(const CHAR16* name, UINT32* attributes) {
  if (name == nullptr) return ShellAddToFreeList(VariableNames());
  const SHELL_ENV_CACHE_NODE* variable = ShellEnvCacheGet(name);
  if (variable == nullptr) return nullptr;
  if (attributes != nullptr) *attributes = variable->Attributes;
  return ShellAddToFreeList(String::Copy(variable->Val));
}

const CHAR16* EFIAPI GetEnv(const CHAR16* name) { return GetEnvEx(name, nullptr); }

EFI_STATUS EFIAPI SetEnv(const CHAR16* name, const CHAR16* value, BOOLEAN is_volatile) {
  if (ViewOf(name).empty() || ShellEnvIsReadOnly(name)) return EFI_INVALID_PARAMETER;
  // A value may be long, as one grown a piece at a time; StrLen measures it faster than the view would.
  return ShellEnvStore(name, value != nullptr ? TextView(value, StrLen(value)) : TextView(), is_volatile != 0).Status();
}

const CHAR16* EFIAPI GetAlias(const CHAR16* alias, BOOLEAN* is_volatile) {
  if (alias == nullptr) return ShellAddToFreeList(ShellAliasList());
  Result<TextVariable> variable = ShellAliasRead(alias);
  if (!variable) return nullptr;
  if (is_volatile != nullptr) *is_volatile = (variable->attributes & EFI_VARIABLE_NON_VOLATILE) == 0;
  return ShellAddToFreeList(std::move(variable->text));
}

EFI_STATUS EFIAPI SetAlias(const CHAR16* command, const CHAR16* alias, BOOLEAN replace, BOOLEAN is_volatile) {
  if (alias == nullptr) {
    // Taking an alias away replaces it too.
    if (replace == 0 && ShellAliasRead(ViewOf(command))) return EFI_ACCESS_DENIED;
    return ShellAliasDelete(ViewOf(command)).Status();
  }
  return ShellAliasDefine(ViewOf(command), alias, replace != 0, is_volatile != 0).Status();
}

EFI_STATUS EFIAPI GetHelpText(const CHAR16* command, const CHAR16* sections, CHAR16** help_text) {
  if (command == nullptr || help_text == nullptr) return EFI_INVALID_PARAMETER;
  *help_text = nullptr;
  String text = TRY(ShellGetHelpText(command, sections != nullptr ? SectionList(sections) : std::nullopt));
  *help_text = TRY(text.Release());
  return EFI_SUCCESS;
}

// Mappings and paths.

const EFI_DEVICE_PATH_PROTOCOL* EFIAPI GetDevicePathFromMap(const CHAR16* mapping) {
  const SHELL_MAP_RECORD* map = ShellFindMapping(ViewOf(mapping)).ValueOr(nullptr);
  return map != nullptr ? map->DevicePath.raw() : nullptr;
}

const CHAR16* EFIAPI GetMapFromDevicePath(const EFI_DEVICE_PATH_PROTOCOL** path) {
  const Result<DevicePathView> device = DevicePathView::Of(path != nullptr ? *path : nullptr);
  if (!device) return nullptr;
  Result<String> names = ShellMapNamesOf(*device);
  if (!names || names->empty()) return nullptr;
  *path = device->AfterPrefix(*device)->raw();
  return ShellAddToFreeList(std::move(names));
}

EFI_DEVICE_PATH_PROTOCOL* EFIAPI GetDevicePathFromFilePath(const CHAR16* path) {
  if (path == nullptr) return nullptr;
  Result<DevicePath> device_path = ShellDevicePathFromFilePath(path);
  return device_path ? device_path->Release().ValueOr(nullptr) : nullptr;
}

CHAR16* EFIAPI GetFilePathFromDevicePath(const EFI_DEVICE_PATH_PROTOCOL* path) {
  const auto text = [path]() -> Result<CHAR16*> {
    return TRY(ShellFilePathFromDevicePath(TRY(DevicePathView::Of(path)))).Release();
  };
  return text().ValueOr(nullptr);
}

EFI_STATUS EFIAPI SetMap(const EFI_DEVICE_PATH_PROTOCOL* path, const CHAR16* mapping) {
  if (!ViewOf(mapping).ends_with(u':')) return EFI_INVALID_PARAMETER;
  if (path == nullptr) return ShellCommandRemoveMap(mapping).Status();
  return ShellSetMap(mapping, TRY(DevicePathView::Of(path))).Status();
}

const CHAR16* EFIAPI GetCurDir(const CHAR16* mapping) {
  if (ShellCommandMapList().empty()) return nullptr;
  if (mapping == nullptr) return GetEnv(u"cwd");
  const SHELL_MAP_RECORD* map = ShellCommandFindMap(mapping);
  return map != nullptr ? ShellAddToFreeList(ShellCurrentDirectoryOf(*map)) : nullptr;
}

EFI_STATUS EFIAPI SetCurDir(const CHAR16* mapping, const CHAR16* directory) {
  if (directory == nullptr) return EFI_INVALID_PARAMETER;
  return (mapping != nullptr ? ShellSetDirectoryOfMapping(mapping, directory) : ShellSetCurrentDirectory(directory))
      .Status();
}

// File lists.

bool HasHead(EFI_SHELL_FILE_INFO* const* list) { return list != nullptr && *list != nullptr; }

EFI_STATUS EFIAPI OpenFileList(const CHAR16* path, UINT64 mode, EFI_SHELL_FILE_INFO** list) {
  return path != nullptr && HasHead(list) ? ShellOpenFileList(**list, path, mode).Status() : EFI_INVALID_PARAMETER;
}

EFI_STATUS EFIAPI FreeFileList(EFI_SHELL_FILE_INFO** list) {
  if (!HasHead(list)) return EFI_INVALID_PARAMETER;
  ShellFreeFileList(std::exchange(*list, nullptr));
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI RemoveDupInFileList(EFI_SHELL_FILE_INFO** list) {
  return HasHead(list) ? ShellRemoveDupInFileList(**list).Status() : EFI_INVALID_PARAMETER;
}

EFI_STATUS EFIAPI FindFiles(const CHAR16* pattern, EFI_SHELL_FILE_INFO** list) {
  if (pattern == nullptr || list == nullptr) return EFI_INVALID_PARAMETER;
  return AppendToFileList(*list, TRY(ShellFindFiles(pattern))).Status();
}

FileRef FileOf(SHELL_FILE_HANDLE handle) { return ShellCommandHandleToFile(handle); }

EFI_STATUS EFIAPI FindFilesInDir(SHELL_FILE_HANDLE directory, EFI_SHELL_FILE_INFO** list) {
  if (list == nullptr) return EFI_INVALID_PARAMETER;
  *list = nullptr;
  return AppendToFileList(*list, TRY(ShellFindFilesInDir(FileOf(directory)))).Status();
}

// Files.

// Stores what a call gives, or zero when it fails.
template <typename Out>
EFI_STATUS Deliver(Out* out, auto call) {
  if (out == nullptr) return EFI_INVALID_PARAMETER;
  *out = {};
  *out = TRY(call());
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI OpenFileByName(const CHAR16* name, SHELL_FILE_HANDLE* file, UINT64 mode) {
  if (name == nullptr) return EFI_INVALID_PARAMETER;
  return Deliver(file, [&] { return ShellOpenFileByName(name, mode); });
}

EFI_STATUS EFIAPI CreateFile(const CHAR16* name, UINT64 attributes, SHELL_FILE_HANDLE* file) {
  if (name == nullptr) return EFI_INVALID_PARAMETER;
  return Deliver(file, [&] { return ShellCreateFile(name, attributes); });
}

EFI_STATUS EFIAPI OpenRoot(const EFI_DEVICE_PATH_PROTOCOL* path, SHELL_FILE_HANDLE* root) {
  const Result<DevicePathView> device = DevicePathView::Of(path);
  return Deliver(root, [&] { return device ? ShellOpenRoot(*device) : Error(EFI_NOT_FOUND); });
}

EFI_STATUS EFIAPI OpenRootByHandle(EFI_HANDLE device, SHELL_FILE_HANDLE* root) {
  return Deliver(root, [&] { return ShellOpenRootByHandle(device); });
}

EFI_STATUS EFIAPI CloseFile(SHELL_FILE_HANDLE file) { return ShellCloseFile(FileOf(file).Get()).Status(); }
EFI_STATUS EFIAPI DeleteFile(SHELL_FILE_HANDLE file) { return ShellDeleteFile(FileOf(file).Get()).Status(); }

EFI_STATUS EFIAPI DeleteFileByName(const CHAR16* name) {
  return name != nullptr ? ShellDeleteFileByName(name).Status() : EFI_INVALID_PARAMETER;
}

EFI_FILE_INFO* EFIAPI GetFileInfo(SHELL_FILE_HANDLE file) {
  Result<FileInfo> info = FileHandleQueryInfo(FileOf(file));
  return info ? info->Release() : nullptr;
}

// These three pass the caller's arguments on as they are, since a failure reports a size too.

EFI_STATUS EFIAPI SetFileInfo(SHELL_FILE_HANDLE handle, const EFI_FILE_INFO* info) {
  EFI_FILE_PROTOCOL* file = FileOf(handle).Get();
  if (file == nullptr || info == nullptr) return EFI_INVALID_PARAMETER;
  return file->SetInfo(file, &EFI_FILE_INFO_ID, info->Size, info);
}

EFI_STATUS EFIAPI ReadFile(SHELL_FILE_HANDLE handle, UINTN* size, void* buffer) {
  EFI_FILE_PROTOCOL* file = FileOf(handle).Get();
  return file != nullptr ? file->Read(file, size, buffer) : EFI_INVALID_PARAMETER;
}

EFI_STATUS EFIAPI WriteFile(SHELL_FILE_HANDLE handle, UINTN* size, const void* buffer) {
  EFI_FILE_PROTOCOL* file = FileOf(handle).Get();
  return file != nullptr ? file->Write(file, size, buffer) : EFI_INVALID_PARAMETER;
}

EFI_STATUS EFIAPI GetFilePosition(SHELL_FILE_HANDLE file, UINT64* position) {
  return Deliver(position, [&] { return FileHandleTell(FileOf(file)); });
}

EFI_STATUS EFIAPI SetFilePosition(SHELL_FILE_HANDLE file, UINT64 position) {
  return FileHandleSeek(FileOf(file), position).Status();
}

EFI_STATUS EFIAPI FlushFile(SHELL_FILE_HANDLE file) { return FileHandleFlushFile(FileOf(file)).Status(); }

EFI_STATUS EFIAPI GetFileSize(SHELL_FILE_HANDLE file, UINT64* size) {
  return Deliver(size, [&] { return FileHandleQuerySize(FileOf(file)); });
}

// The names of devices and GUIDs.

EFI_STATUS EFIAPI GetDeviceName(EFI_HANDLE device, EFI_SHELL_DEVICE_NAME_FLAGS flags, const CHAR8* language,
                                CHAR16** name) {
  if (device == nullptr || name == nullptr || (flags & kAnyDeviceName) == 0) return EFI_INVALID_PARAMETER;
  *name = nullptr;
  String text = TRY(DeviceName(TRY(HandleRelations::Take()), device, flags, ViewOf(language)));
  *name = TRY(text.Release());
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI RegisterGuidName(const EFI_GUID* guid, const CHAR16* name) {
  if (guid == nullptr || name == nullptr) return EFI_INVALID_PARAMETER;
  return HandleParsingRegisterGuidName(*guid, name).Status();
}

EFI_STATUS EFIAPI GetGuidName(const EFI_GUID* guid, const CHAR16** name) {
  if (guid == nullptr || name == nullptr) return EFI_INVALID_PARAMETER;
  String text = TRY(HandleParsingGuidToName(*guid));
  if (text.empty()) return EFI_NOT_FOUND;
  *name = ShellAddToFreeList(std::move(text));
  return *name != nullptr ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
}

EFI_STATUS EFIAPI GetGuidFromName(const CHAR16* name, EFI_GUID* guid) {
  if (name == nullptr || guid == nullptr) return EFI_INVALID_PARAMETER;
  *guid = TRY(HandleParsingNameToGuid(name));
  return EFI_SUCCESS;
}

// The shell's state.

BOOLEAN EFIAPI BatchIsActive() { return ShellCommandCurrentScript() != nullptr; }
BOOLEAN EFIAPI IsRootShell() { return gShellInfoObject.RootShellInstance; }
void EFIAPI EnablePageBreak() { gShellInfoObject.PageBreakEnabled = true; }
void EFIAPI DisablePageBreak() { gShellInfoObject.PageBreakEnabled = false; }
BOOLEAN EFIAPI GetPageBreak() { return gShellInfoObject.PageBreakEnabled; }

}  // namespace

constinit EFI_SHELL_PROTOCOL gShellProtocolInstance = {
    .Execute = ShellProtocolExecute,
    .GetEnv = GetEnv,
    .SetEnv = SetEnv,
    .GetAlias = GetAlias,
    .SetAlias = SetAlias,
    .GetHelpText = GetHelpText,
    .GetDevicePathFromMap = GetDevicePathFromMap,
    .GetMapFromDevicePath = GetMapFromDevicePath,
    .GetDevicePathFromFilePath = GetDevicePathFromFilePath,
    .GetFilePathFromDevicePath = GetFilePathFromDevicePath,
    .SetMap = SetMap,
    .GetCurDir = GetCurDir,
    .SetCurDir = SetCurDir,
    .OpenFileList = OpenFileList,
    .FreeFileList = FreeFileList,
    .RemoveDupInFileList = RemoveDupInFileList,
    .BatchIsActive = BatchIsActive,
    .IsRootShell = IsRootShell,
    .EnablePageBreak = EnablePageBreak,
    .DisablePageBreak = DisablePageBreak,
    .GetPageBreak = GetPageBreak,
    .GetDeviceName = GetDeviceName,
    .GetFileInfo = GetFileInfo,
    .SetFileInfo = SetFileInfo,
    .OpenFileByName = OpenFileByName,
    .CloseFile = CloseFile,
    .CreateFile = CreateFile,
    .ReadFile = ReadFile,
    .WriteFile = WriteFile,
    .DeleteFile = DeleteFile,
    .DeleteFileByName = DeleteFileByName,
    .GetFilePosition = GetFilePosition,
    .SetFilePosition = SetFilePosition,
    .FlushFile = FlushFile,
    .FindFiles = FindFiles,
    .FindFilesInDir = FindFilesInDir,
    .GetFileSize = GetFileSize,
    .OpenRoot = OpenRoot,
    .OpenRootByHandle = OpenRootByHandle,
    .MajorVersion = SHELL_MAJOR_VERSION,
    .MinorVersion = SHELL_MINOR_VERSION,
    .RegisterGuidName = RegisterGuidName,
    .GetGuidName = GetGuidName,
    .GetGuidFromName = GetGuidFromName,
    .GetEnvEx = GetEnvEx,
};

}  // namespace shell

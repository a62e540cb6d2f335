// Where a new option points.

#include "lib/services/protocol.h"
#include "lib/shell/files.h"
#include "shell/commands/boot/operations.h"
#include "shell/core/protocol/paths.h"
#include "shell/handles/index.h"
#include "shell/handles/names.h"

namespace shell::bcfg {

Result<DevicePath> PathOfFile(Invocation& call, TextView name) {
  const Result<FileList> files = ShellLibOpenFileList(name);
  if (!files || files->empty()) return call.Fail(SHELL_INVALID_PARAMETER, msg::kCannotOpenFile, name);
  if (files->size() > 1) return call.Fail(SHELL_INVALID_PARAMETER, msg::kSeveralFiles, name);
  const EFI_SHELL_FILE_INFO& file = files->front();
  if (EFI_ERROR(file.Status)) return call.Fail(SHELL_INVALID_PARAMETER, msg::kFileDidNotOpen, name);
  Result<DevicePath> path = ShellDevicePathFromFilePath(file.FullName);
  if (!path) return call.Fail(SHELL_UNSUPPORTED, msg::kFileHasNoPath, file.FullName);
  return path;
}

Result<DevicePath> PathFromPartition(Invocation& call, TextView name) {
  const DevicePath path = TRY(PathOfFile(call, name));
  const std::optional<DeviceNodeView> partition = path.Find(MEDIA_DEVICE_PATH, MEDIA_HARDDRIVE_DP);
  if (!partition) return Error(EFI_INVALID_PARAMETER);
  return DevPathDuplicate(path.From(*partition));
}

Result<DevicePath> PathOfHandle(Invocation& call, OptionKind kind, UINT64 handle_number) {
  constexpr TextView kWhat = u"Handle Number";
  if (handle_number == 0) return Error(EFI_INVALID_PARAMETER);
  EFI_HANDLE handle = HandleParsingIndexToHandle(handle_number);
  if (handle == nullptr) return call.InvalidArgument(kWhat);
  const bool is_controller = TRY(HandleRelations::Take()).IsController(handle);
  if (kind == OptionKind::kBoot) {
    const Result<DevicePathView> path = DevPathOfHandle(handle);
    if (!is_controller || !path) return call.Fail(SHELL_INVALID_PARAMETER, msg::kNoDevicePath, handle_number);
    return DevPathDuplicate(*path);
  }
  if (is_controller || HasProtocol(handle, EFI_DEVICE_PATH_PROTOCOL_GUID)) return call.InvalidArgument(kWhat);
  Result<DevicePath> path = DriverImagePath(handle);
  if (path || path.Status() == EFI_OUT_OF_RESOURCES) return path;
  return call.Fail(SHELL_INVALID_PARAMETER, msg::kNoDevicePath, handle_number);
}

}  // namespace shell::bcfg

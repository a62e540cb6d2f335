#include "shell/core/protocol/files.h"

#include "lib/base/function_ref.h"
#include "lib/base/text.h"
#include "lib/device_path/locate.h"
#include "lib/services/protocol.h"
#include "lib/shell/recovery.h"
#include "shell/core/protocol/mappings.h"
#include "shell/core/protocol/paths.h"
#include "shell/core/state/core_state.h"
#include "shell/core/state/handle_paths.h"
#include "shell/core/state/variables.h"
#include "shell/core/streams/shell_files.h"

namespace shell {
namespace {

constexpr TextView kVariablePrefix = u">v";

Result<LocatedDevice> LocateVolume(DevicePathView path) {
  Result<LocatedDevice> volume = LocateDevice(path, EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID);
  if (!volume) return Error(EFI_NOT_FOUND);
  return volume;
}

// All that remembering the file's volume takes is had before the file is opened, since the open may create it: a
// failure after that would leave a new file behind.
Result<EFI_FILE_PROTOCOL*> OpenAndRemember(EFI_HANDLE volume, FunctionRef<Result<File>()> open) {
  String names = TRY(ShellMapNamesOf(TRY(DevPathOfHandle(volume))));
  if (!names.empty()) TRY(ShellCommandReserveHandlePath());
  File file = TRY(open());
  if (!names.empty()) ShellCommandKeepHandlePath(file.Get(), std::move(names));
  return file.Release();
}

// A writer opens to change the contents, unless it opens to delete.
Result<File> OpenLocated(const LocatedDevice& volume, UINT64 mode, UINT64 attributes,
                         Intent intent = Intent::kContents) {
  File file = TRY(File::OpenVolume(volume.handle));
  for (const DeviceNodeView node : volume.remaining) {
    if (!node.Is(MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP)) return Error(EFI_UNSUPPORTED);
    const String name = TRY(node.PathName());
    if (!volume.remaining.After(node).empty()) {
      // A directory on the way is created only when it is missing.
      if (Result<File> existing = file.Open(name.CStr(), mode & ~EFI_FILE_MODE_CREATE, attributes)) {
        file = *std::move(existing);
        continue;
      }
    }
    // Whatever a stopped replacement of the file left is put right before anyone sees it. Where it can't be, a reader
    // gets the file's whole contents from where they are, and a writer is refused, since what it wrote would be lost;
    // so is a writer of a name that a running replacement holds, whose commit would take its place.
    file = TRY(OpenThroughRecovery(file, name, mode, attributes, intent));
  }
  return file;
}

Result<EFI_FILE_PROTOCOL*> OpenOnVolume(TextView name, UINT64 mode, UINT64 attributes,
                                        Intent intent = Intent::kContents) {
  const DevicePath path = TRY(ShellDevicePathFromFilePath(name));
  const LocatedDevice volume = TRY(LocateVolume(path));
  return OpenAndRemember(volume.handle, [&] { return OpenLocated(volume, mode, attributes, intent); });
}

Result<EFI_FILE_PROTOCOL*> OpenVariable(TextView file_name, UINT64 mode) {
  const TextView name = Mid(file_name, kVariablePrefix.size());
  if ((mode & EFI_FILE_MODE_WRITE) != 0 && (!ShellEnvIsVolatile(name) || ShellEnvIsReadOnly(name))) {
    return Error(EFI_INVALID_PARAMETER);
  }
  return TRY(ShellVariableFileCreate(name)).Release();
}

Result<EFI_FILE_PROTOCOL*> OpenStream(EFI_FILE_PROTOCOL* stream, UINT64 mode, UINT64 refused_mode) {
  if ((mode & refused_mode) != 0) return Error(EFI_INVALID_PARAMETER);
  return stream;
}

EFI_FILE_PROTOCOL* CurrentStdIn() {
  return ShellCommandHandleToFile(gShellInfoObject.NewShellParametersProtocol->StdIn);
}

}  // namespace

Result<File> ShellOpenFileByDevicePath(DevicePathView path, UINT64 mode, UINT64 attributes) {
  return OpenLocated(TRY(LocateVolume(path)), mode, attributes);
}

Result<EFI_FILE_PROTOCOL*> ShellOpenFileByName(TextView name, UINT64 mode) {
  if (name == u">i") return OpenStream(CurrentStdIn(), mode, EFI_FILE_MODE_WRITE);
  if (name == u">o") return OpenStream(ShellStdOutFile(), mode, EFI_FILE_MODE_READ);
  if (name == u">e") return OpenStream(ShellStdErrFile(), mode, EFI_FILE_MODE_READ);
  if (name == u"NUL") return ShellNulFile();
  return name.starts_with(kVariablePrefix) ? OpenVariable(name, mode) : OpenOnVolume(name, mode, 0);
}

Result<EFI_FILE_PROTOCOL*> ShellCreateFile(TextView name, UINT64 attributes) {
  return name.starts_with(kVariablePrefix) ? OpenVariable(name, kFileCreate)
                                           : OpenOnVolume(name, kFileCreate, attributes);
}

Result<void> ShellDeleteFileByName(TextView name) {
  if (name.starts_with(kVariablePrefix)) return ShellDeleteFile(TRY(OpenVariable(name, kFileReadWrite)));
  return ShellDeleteFile(TRY(OpenOnVolume(name, kFileReadWrite, 0, Intent::kRemoval)));
}

Result<EFI_FILE_PROTOCOL*> ShellOpenRootByHandle(EFI_HANDLE device) {
  if (!HasProtocol(device, EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID) || !DevPathOfHandle(device))
    return Error(EFI_NOT_FOUND);
  return OpenAndRemember(device, [device] { return File::OpenVolume(device); });
}

Result<EFI_FILE_PROTOCOL*> ShellOpenRoot(DevicePathView path) {
  return ShellOpenRootByHandle(TRY(LocateVolume(path)).handle);
}

Result<void> ShellCloseFile(EFI_FILE_PROTOCOL* file) {
  if (file == nullptr) return EFI_INVALID_PARAMETER;
  ShellCommandForgetHandle(file);
  // Whoever opened ">i" closes it too, but it belongs to the redirection or the pipe, which closes it later.
  if (file == CurrentStdIn()) return {};
  return File(file).Close();
}

Result<void> ShellDeleteFile(EFI_FILE_PROTOCOL* file) {
  if (file == nullptr) return EFI_INVALID_PARAMETER;
  if (file == CurrentStdIn()) return Error(EFI_WARN_DELETE_FAILURE);
  ShellCommandForgetHandle(file);
  return File(file).Delete();
}

}  // namespace shell

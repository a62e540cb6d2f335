#include "shell/core/protocol/paths.h"

#include "lib/base/text.h"
#include "lib/device_path/locate.h"
#include "lib/shell/paths.h"
#include "shell/core/state/maps.h"
#include "shell/core/state/variables.h"
#include "uefi/file.h"

namespace shell {
namespace {

Result<LocatedDevice> LocateVolume(DevicePathView path) {
  return LocateDevice(path, EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID);
}

const SHELL_MAP_RECORD* FirstMappingOf(EFI_HANDLE volume) {
  for (const SHELL_MAP_RECORD& map : ShellCommandMapList()) {
    const Result<LocatedDevice> mapped = LocateVolume(map.DevicePath);
    if (mapped && mapped->handle == volume) return &map;
  }
  return nullptr;
}

}  // namespace

Result<String> ShellAbsolutePath(TextView path) {
  if (path.contains(u':')) return String::Copy(path);
  const SHELL_ENV_CACHE_NODE* current = ShellEnvCacheGet(u"cwd");
  if (current == nullptr) return Error(EFI_NOT_FOUND);
  return PutBehind(current->Val, path);
}

Result<DevicePath> ShellDevicePathFromFilePath(TextView path) {
  const String absolute = TRY(ShellAbsolutePath(path));
  const size_t file_start = absolute.View().find(u':') + 1;
  const SHELL_MAP_RECORD* map = ShellCommandFindMap(Left(absolute, file_start));
  if (map == nullptr) return Error(EFI_NOT_FOUND);
  const TextView file = Mid(absolute, file_start);
  return DevPathForFile(TRY(LocateVolume(map->DevicePath)).handle, file.empty() ? u"\\" : file);
}

Result<String> ShellFilePathFromDevicePath(DevicePathView path) {
  const LocatedDevice volume = TRY(LocateVolume(path));
  const SHELL_MAP_RECORD* map = FirstMappingOf(volume.handle);
  if (map == nullptr) return Error(EFI_NOT_FOUND);
  String text = TRY(String::Copy(map->MapName));
  for (const DeviceNodeView node : volume.remaining) {
    if (!node.Is(MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP)) return Error(EFI_NOT_FOUND);
    const String name = TRY(node.PathName());
    if (text.back() != u'\\' && name[0] != u'\\') TRY(text.Append(u'\\'));
    TRY(text.Append(name));
  }
  return text;
}

}  // namespace shell

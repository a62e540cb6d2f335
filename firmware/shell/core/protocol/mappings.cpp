#include "shell/core/protocol/mappings.h"

#include "lib/base/path.h"
#include "lib/base/text.h"
#include "lib/device_path/locate.h"
#include "shell/core/state/variables.h"
#include "uefi/block_io.h"
#include "uefi/file.h"

namespace shell {
namespace {

bool ShellIsFileSystemPath(DevicePathView path) {
  return LocateDevice(path, EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID).Ok();
}
bool ShellIsBlockIoPath(DevicePathView path) { return LocateDevice(path, EFI_BLOCK_IO_PROTOCOL_GUID).Ok(); }

// The variable is written first, so that a failure leaves it and the record in agreement.
Result<void> ChangeDirectory(SHELL_MAP_RECORD& map, String directory, bool is_current) {
  if (is_current) {
    TRY(ShellEnvStore(u"cwd", TRY(String::Join({map.MapName, directory})), true));
    ShellCommandSetCurrentMap(map);
  }
  map.CurrentDirectoryPath = std::move(directory);
  return {};
}

// As a record holds it: behind a backslash and without one at its end, so that the root is empty.
Result<String> RecordForm(TextView directory) {
  String path = TRY(String::Join({u"\\", directory}));
  PathNormalize(path);
  if (path.back() == u'\\') path.Truncate(path.size() - 1);
  return path;
}

}  // namespace

Result<SHELL_MAP_RECORD*> ShellFindMapping(TextView name) {
  if (name.ends_with(u':')) return ShellCommandFindMap(name);
  return ShellCommandFindMap(TRY(String::Join({name, u":"})));
}

Result<String> ShellMapNamesOf(DevicePathView device) {
  String names;
  for (const SHELL_MAP_RECORD& map : ShellCommandMapList()) {
    if (map.DevicePath != device) continue;
    if (!names.empty()) TRY(names.Append(u';'));
    TRY(names.Append(map.MapName));
  }
  return names;
}

Result<void> ShellSetMap(TextView name, DevicePathView path) {
  if (!name.ends_with(u':') || !(ShellIsFileSystemPath(path) || ShellIsBlockIoPath(path))) return EFI_INVALID_PARAMETER;
  return ShellCommandAddMap(name, path);
}

Result<String> ShellCurrentDirectoryOf(const SHELL_MAP_RECORD& map) {
  return String::Join({map.MapName, map.CurrentDirectoryPath});
}

Result<void> ShellSetDirectoryOfMapping(TextView mapping, TextView directory) {
  if (ShellCommandMapList().empty()) return EFI_NOT_FOUND;
  SHELL_MAP_RECORD* map = ShellCommandFindMap(mapping);
  if (map == nullptr || directory.contains(u':')) return EFI_INVALID_PARAMETER;
  return ChangeDirectory(*map, TRY(RecordForm(directory)), map == ShellCommandCurrentMap());
}

Result<void> ShellSetCurrentDirectory(TextView directory) {
  const size_t path_start = directory.find(u':') + 1;
  const bool has_mapping = path_start != 0;
  SHELL_MAP_RECORD* map = has_mapping ? ShellCommandFindMap(Left(directory, path_start)) : ShellCommandCurrentMap();
  if (map == nullptr) return EFI_NOT_FOUND;
  const bool keeps_directory = has_mapping && path_start == directory.size();
  return ChangeDirectory(
      *map, TRY(RecordForm(keeps_directory ? map->CurrentDirectoryPath : Mid(directory, path_start))), true);
}

}  // namespace shell

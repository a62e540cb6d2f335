#include "shell/core/state/maps.h"

#include "lib/base/format.h"
#include "lib/base/sort.h"
#include "lib/base/text.h"
#include "lib/device_path/text.h"
#include "lib/services/protocol.h"
#include "shell/core/protocol/consistent_names.h"
#include "shell/core/state/variables.h"
#include "uefi/block_io.h"
#include "uefi/file.h"

namespace shell {
namespace {

constexpr size_t kNoMap = SIZE_MAX;

struct MapTable {
  Vector<SHELL_MAP_RECORD> records;
  size_t current = kNoMap;
  // The next number of each kind of name.
  UINTN file_system_count = 0;
  UINTN block_device_count = 0;
};

constinit MapTable gShellMaps;

struct Device {
  DevicePathView path;
  String text;
};

// The devices that have a protocol, in the order of their paths' texts.
Result<Vector<Device>> SortedDevices(const EFI_GUID& protocol) {
  Vector<Device> devices;
  for (const EFI_HANDLE handle : TRY(HandlesWith(protocol))) {
    if (const Result<DevicePathView> path = DevPathOfHandle(handle)) {
      TRY(devices.Append({*path, TRY(DevPathRenderText(*path))}));
    }
  }
  Sort(devices, [](const Device& first, const Device& second) { return CompareNoCase(first.text, second.text) < 0; });
  return devices;
}

// Passes over names that the user has given to something else.
Result<String> ShellCommandNextMapName(TextView prefix, UINTN& counter) {
  for (;;) {
    String name = TRY(Format(u"%s%d:", prefix, counter++));
    if (ShellCommandFindMap(name) == nullptr) return name;
  }
}

// Gives a file system its numbered name, which is returned, and its consistent name.
Result<String> MapFileSystem(DevicePathView path, const ConsistMapTable& hardware) {
  String name = TRY(ShellCommandNextMapName(u"FS", gShellMaps.file_system_count));
  TRY(ShellCommandAddMap(name, path));
  const Result<String> consistent_name = ConsistMapMakeName(path, hardware);
  if (consistent_name.Status() != EFI_NOT_FOUND) {
    TRY(consistent_name.Status());
    TRY(ShellCommandAddMap(*consistent_name, path));
  }
  return name;
}

Result<bool> IsMapped(const Device& device) {
  for (const SHELL_MAP_RECORD& map : gShellMaps.records) {
    if (EqualsNoCase(TRY(DevPathRenderText(map.DevicePath)), device.text)) return true;
  }
  return false;
}

// Fills an empty table, and gives the value for "path".
Result<String> MapAllDevices() {
  const ConsistMapTable hardware = TRY(ConsistMapBuildTable());
  String search_path;
  for (const Device& device : TRY(SortedDevices(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID))) {
    const String name = TRY(MapFileSystem(device.path, hardware));
    if (search_path.empty()) TRY(search_path.Append(u".\\"));
    TRY(StrAppendFormat(search_path, u";%s\\efi\\tools\\;%s\\efi\\boot\\;%s\\", name, name, name));
  }
  for (const Device& device : TRY(SortedDevices(EFI_BLOCK_IO_PROTOCOL_GUID))) {
    TRY(ShellCommandAddMap(TRY(ShellCommandNextMapName(u"BLK", gShellMaps.block_device_count)), device.path));
  }
  return search_path;
}

// The current directory outlasts a rebuild if its name still means the same device.
void CarryOverCurrentMap(SHELL_MAP_RECORD& old) {
  SHELL_MAP_RECORD* successor = ShellCommandFindMap(old.MapName);
  if (successor != nullptr && successor->DevicePath == old.DevicePath) {
    successor->CurrentDirectoryPath = std::move(old.CurrentDirectoryPath);
    ShellCommandSetCurrentMap(*successor);
  } else {
    Ignore(ShellEnvStore(u"cwd", {}, true));
  }
}

void Remove(const SHELL_MAP_RECORD& map) {
  const size_t index = gShellMaps.records.IndexOf(&map);
  gShellMaps.records.Erase(index);
  if (gShellMaps.current == index) {
    gShellMaps.current = kNoMap;
    Ignore(ShellEnvStore(u"cwd", {}, true));
  } else if (gShellMaps.current != kNoMap && gShellMaps.current > index) {
    --gShellMaps.current;
  }
}

}  // namespace

std::span<SHELL_MAP_RECORD> ShellCommandMapList() { return gShellMaps.records; }

SHELL_MAP_RECORD* ShellCommandFindMap(TextView name) {
  return gShellMaps.records.FindIf([name](const SHELL_MAP_RECORD& map) { return EqualsNoCase(map.MapName, name); });
}

SHELL_MAP_RECORD* ShellCommandCurrentMap() {
  return gShellMaps.current != kNoMap ? &gShellMaps.records[gShellMaps.current] : nullptr;
}

void ShellCommandSetCurrentMap(const SHELL_MAP_RECORD& map) { gShellMaps.current = gShellMaps.records.IndexOf(&map); }

Result<void> ShellCommandAddMap(TextView name, DevicePathView path) {
  SHELL_MAP_RECORD added = {TRY(String::Copy(name)), TRY(DevPathDuplicate(path)), {}};
  TRY(gShellMaps.records.Reserve(gShellMaps.records.size() + 1));
  if (const SHELL_MAP_RECORD* old = ShellCommandFindMap(added.MapName)) {
    if (old->DevicePath == added.DevicePath) return {};
    Remove(*old);
  }
  return gShellMaps.records.Append(std::move(added));
}

Result<void> ShellCommandRemoveMap(TextView name) {
  const SHELL_MAP_RECORD* map = ShellCommandFindMap(name);
  if (map == nullptr) return Error(EFI_NOT_FOUND);
  Remove(*map);
  return {};
}

Result<void> ShellCommandBuildInitialMaps(SearchPath search_path) {
  MapTable old = std::exchange(gShellMaps, {});
  const Result<String> directories = MapAllDevices();
  if (!directories) {
    gShellMaps = std::move(old);
    return directories.Status();
  }
  if (old.current != kNoMap) CarryOverCurrentMap(old.records[old.current]);
  if (search_path == SearchPath::kRebuild) {
    const Result<void> stored = ShellEnvStore(u"path", *directories, true);
    if (stored.Status() != EFI_NOT_FOUND) TRY(stored.Status());
  }
  if (gShellMaps.records.empty()) return Error(EFI_NOT_FOUND);
  return {};
}

Result<void> ShellCommandRefreshMaps() {
  const ConsistMapTable hardware = TRY(ConsistMapBuildTable());
  for (const Device& device : TRY(SortedDevices(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID))) {
    if (!TRY(IsMapped(device))) TRY(MapFileSystem(device.path, hardware));
  }
  return {};
}

void ShellCommandFreeMaps() { gShellMaps = {}; }

}  // namespace shell

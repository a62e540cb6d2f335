// The mappings: the names, such as "FS0:" and "BLK2:", by which the shell knows devices.
#pragma once

#include <span>

#include "lib/base/string.h"
#include "lib/device_path/device_path.h"

namespace shell {

struct SHELL_MAP_RECORD {
  String MapName;  // with its colon
  ::DevicePath DevicePath;
  String CurrentDirectoryPath;  // such as "\efi\boot"; empty at the root
};

// Pointers to records hold until a mapping is added or removed.

// In the order of their adding.
std::span<SHELL_MAP_RECORD> ShellCommandMapList();
// By the name with its colon, without regard to case; null when there is none.
SHELL_MAP_RECORD* ShellCommandFindMap(TextView name);

// The mapping of the current file system. Null before one is chosen, and once it is removed.
SHELL_MAP_RECORD* ShellCommandCurrentMap();
void ShellCommandSetCurrentMap(const SHELL_MAP_RECORD& map);

// Appends a mapping, in place of any of that name. The arguments may be that one's own. A failure changes nothing.
Result<void> ShellCommandAddMap(TextView name, DevicePathView path);
// EFI_NOT_FOUND when there is none.
Result<void> ShellCommandRemoveMap(TextView name);

enum class SearchPath { kRebuild, kKeep };

// Names all file systems and block devices afresh, in the order of their device paths' texts, and lists the usual
// directories of each file system in the variable "path". EFI_NOT_FOUND when there is no device of either kind.
Result<void> ShellCommandBuildInitialMaps(SearchPath search_path = SearchPath::kRebuild);
// Names the file systems that have no mapping yet.
Result<void> ShellCommandRefreshMaps();

void ShellCommandFreeMaps();

}  // namespace shell

// Changing and asking about mappings and their current directories, as the shell protocol does.
#pragma once

#include "lib/base/string.h"
#include "lib/device_path/device_path.h"
#include "shell/core/state/maps.h"

namespace shell {

// The name may lack its colon. Null when there is no such mapping.
Result<SHELL_MAP_RECORD*> ShellFindMapping(TextView name);
// The names of a device's mappings between semicolons; empty when it has none.
Result<String> ShellMapNamesOf(DevicePathView device);

// The name ends in a colon, and the path leads to a file system or a block device.
Result<void> ShellSetMap(TextView name, DevicePathView path);

// Such as "FS0:\efi".
Result<String> ShellCurrentDirectoryOf(const SHELL_MAP_RECORD& map);
// Sets the directory of a mapping without making it the current one.
Result<void> ShellSetDirectoryOfMapping(TextView mapping, TextView directory);
// A mapping name in front of the directory makes that mapping current; alone, it keeps the directory that it has.
Result<void> ShellSetCurrentDirectory(TextView directory);

}  // namespace shell

// The console variables (ConIn, ConOut, ErrOut and their volatile companions that end in "Dev"), the devices that they
// name, and the system table's consoles.
#pragma once

#include "lib/device_path/device_path.h"

namespace bootvane {

// A variable that holds a device path. EFI_INVALID_PARAMETER if it holds something else.
Result<DevicePath> ReadPathVariable(const CHAR16* name, const EFI_GUID& vendor);

// Without the instances that begin with `single`, or with which it begins.
Result<DevicePath> PathRemovePartMatches(DeviceNodes multi, DeviceNodes single);
inline bool PathHasInstance(DeviceNodes multi, DeviceNodes single) { return multi.HasInstance(single); }

bool ConsoleVariableIsNv(TextView name);

// Takes out what matches `remove` in part; then, unless `add` is an instance already, puts it last, in place of what
// matches it in part. A variable that is left empty is deleted. EFI_UNSUPPORTED if neither is given.
Result<void> UpdateConsoleVariable(const CHAR16* name, std::optional<DeviceNodes> add,
                                   std::optional<DeviceNodes> remove);

// Connects each instance, and drops from the variable those that can't be. EFI_NOT_FOUND if none could.
Result<void> ConnectConsoleVariable(const CHAR16* name);

// Points each of the system table's consoles that has lost its device at the first working instance of its variable.
void BindSystemTableConsoles();
// Both of these for all three consoles, unless there is no output to be had.
Result<void> ConnectAllConsoles();
// The consoles, every driver, and the consoles that only then have a driver.
void ConnectEverything();

// At power-on: gives absent console variables their defaults, and the system table its consoles, from the variables
// or else from any device. Fails if there is no output or no input.
Result<void> StartBoardConsoles();

// After any change of the system table.
void UpdateSystemTableCrc();

}  // namespace bootvane

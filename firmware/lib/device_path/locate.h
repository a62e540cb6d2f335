// From a device path to the handle that serves it.
#pragma once

#include "lib/base/tables.h"
#include "lib/device_path/device_path.h"

struct LocatedDevice {
  EFI_HANDLE handle;
  // What follows the handle's own path; a view into the path that was looked up.
  DevicePathView remaining;
};

// The handle with the protocol whose path is the longest prefix of `path`.
inline Result<LocatedDevice> LocateDevice(DevicePathView path, const EFI_GUID& protocol) {
  const EFI_DEVICE_PATH_PROTOCOL* remaining = path.raw();
  EFI_HANDLE handle = nullptr;
  TRY(gBS->LocateDevicePath(&protocol, &remaining, &handle));
  return LocatedDevice{handle, TRY(DevicePathView::Of(remaining))};
}

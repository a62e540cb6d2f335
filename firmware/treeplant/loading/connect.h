// Getting the firmware's drivers to serve a device path, as far as they can.
#pragma once

#include "lib/device_path/device_path.h"

namespace treeplant {

struct ConnectedPath {
  // In full, where the path asked for began at a USB device or a partition.
  DevicePath path;
  // The last handle on the path, and a view of what lies beyond it. Only a range of memory needs no handle.
  EFI_HANDLE handle;
  DevicePathView remaining;
};

Result<ConnectedPath> BdsConnectPath(DevicePathView path);

}  // namespace treeplant

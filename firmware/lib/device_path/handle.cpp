// The device-path functions that ask the firmware.
#include "lib/base/tables.h"
#include "lib/device_path/device_path.h"

Result<DevicePathView> DevPathOfHandle(EFI_HANDLE handle) {
  void* path = nullptr;
  TRY(gBS->HandleProtocol(handle, &EFI_DEVICE_PATH_PROTOCOL_GUID, &path));
  return DevicePathView::Of(static_cast<const EFI_DEVICE_PATH_PROTOCOL*>(path));
}

Result<DevicePath> DevPathForFile(EFI_HANDLE device, TextView file_name) {
  const DeviceNode file = TRY(DeviceNode::ForFile(file_name));
  return DevPathAppendNode(device == nullptr ? DevicePathView() : DevPathOfHandle(device).ValueOr({}), file);
}

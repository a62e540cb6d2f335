// Paths that name a partition or a USB device wherever it is attached.
#pragma once

#include "lib/device_path/device_path.h"
#include "lib/services/loaded_image.h"
#include "uefi/usb_io.h"

namespace bootvane {

// The variable "HDDP" holds the full paths of the partitions found so far, the latest first. It spares connecting
// every controller.
inline constexpr const CHAR16* kPartitionCache = u"HDDP";
inline constexpr EFI_GUID HDDP_VARIABLE_GUID = "aa75bb8d-f9a4-4725-aa8f-3f1e473a4c67"_guid;

// Whether the first partition on a device's path is the wanted one.
bool HardDriveNodeMatches(DeviceNodes device, const HARDDRIVE_DEVICE_PATH& wanted);
// The full form of a path that begins with a partition. EFI_UNSUPPORTED for any other.
Result<DevicePath> ExpandHardDriveShortForm(DevicePathView path);

bool UsbClassNodeMatches(EFI_USB_IO_PROTOCOL& usb, DeviceNodeView node);
bool UsbWwidNodeMatches(EFI_USB_IO_PROTOCOL& usb, DeviceNodeView node);
std::optional<DeviceNodeView> FindUsbShortForm(DeviceNodes path);
// Loads the named file, or else the default one, from the first device that fits the path's USB class or WWID node.
// EFI_UNSUPPORTED for a path without such a node.
Result<LoadedImage> ExpandUsbShortForm(DevicePathView path);

}  // namespace bootvane

// Connecting drivers to controllers: along a path, for a kind of USB device, or everywhere.
#pragma once

#include "lib/device_path/locate.h"

namespace bootvane {

// Connects each instance node by node, dispatching more drivers where it gets no further. The result is that of the
// last instance; a path that ends in a file gives EFI_NOT_FOUND even though its device is then there.
Result<void> ConnectPathInstances(DeviceNodes path);

Result<void> ConnectAllHandles();
Result<void> DisconnectAllHandles();
// Connects every handle and dispatches drivers, until there are no more.
void ConnectUntilNoDispatch();

// Set once every driver has been connected to every controller.
inline constinit bool gAllDriversConnected = false;
// ConnectUntilNoDispatch, unless that is known to have been done.
void EnsureAllDriversConnected();

// Whether the node stands for any USB device of a class, or with a serial number.
bool IsUsbShortForm(DeviceNodeView node);

// The programming interfaces of USB host controllers.
enum class UsbHost : UINT8 { kUhci = 0x00, kEhci = 0x20, kAny = 0xFF };

// Asks the host controllers for the devices that the first node of `remaining` stands for.
Result<void> ConnectUsbShortForm(UsbHost kind, DevicePathView remaining);

Result<String> PathToDisplayText(DeviceNodes path);

}  // namespace bootvane

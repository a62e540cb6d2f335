// The setup pages that other drivers have registered, and the network devices that they belong to.
#pragma once

#include "lib/device_path/device_path.h"
#include "uefi/hii.h"

namespace bootvane {

struct SetupFormSet {
  EFI_HII_HANDLE handle;
  EFI_GUID guid;
  EFI_STRING_ID title;
  EFI_STRING_ID help;
  // As MacAddressText gives them; none for a page that belongs to no network device.
  Vector<String> network_devices;
};

// The form sets of the platform-setup class, and those too old to name a class, in the database's order.
Result<Vector<SetupFormSet>> FindSetupFormSets();

// Such as "MAC:52:54:00:12:34:56", with "\0005" behind it for a VLAN. Empty for a path without a MAC address.
Result<String> MacAddressText(DevicePathView path);

}  // namespace bootvane

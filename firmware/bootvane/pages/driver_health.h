// What drivers report of their controllers' health, and having them repair it.
#pragma once

#include "lib/base/string.h"
#include "uefi/driver_model.h"

namespace bootvane {

// The state of a child, of a controller, or where it is healthy of a whole driver.
struct DriverHealthEntry {
  EFI_HANDLE driver;
  EFI_DRIVER_HEALTH_PROTOCOL* health;
  EFI_HANDLE controller = nullptr;
  EFI_HANDLE child = nullptr;
  EFI_DRIVER_HEALTH_STATUS status = EfiDriverHealthStatusHealthy;
  // Either may be null.
  Owned<EFI_DRIVER_HEALTH_HII_MESSAGE> messages = {};
  EFI_HII_HANDLE forms = nullptr;
};

bool HasDriverHealth();
// A driver that can't tell doesn't count against it.
bool PlatformIsHealthy();

Result<Vector<DriverHealthEntry>> CollectDriverHealth();

// Repairs, has the user configure, and reconnects as the driver asks, for as long as that leads somewhere. Tells
// whether the machine must be reset.
bool ResolveControllerHealth(DriverHealthEntry& entry);

// The driver's name, or else its device path; and the controller's name, if it has one.
Result<String> NameOfEntry(const DriverHealthEntry& entry);

}  // namespace bootvane

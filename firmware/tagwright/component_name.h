// The driver's names, for builds that install them. Its controllers have none.
#pragma once

#include "uefi/driver_model.h"

namespace tagwright {

extern constinit EFI_COMPONENT_NAME_PROTOCOL gComponentName;
extern constinit EFI_COMPONENT_NAME2_PROTOCOL gComponentName2;

}  // namespace tagwright

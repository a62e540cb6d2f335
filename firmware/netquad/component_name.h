// The names of the driver and of its children, for a build that installs them.
#pragma once

#include "lib/services/driver_model.h"

namespace netquad {

extern constinit EnglishComponentName<EFI_COMPONENT_NAME_PROTOCOL> gComponentName;
extern constinit EnglishComponentName<EFI_COMPONENT_NAME2_PROTOCOL> gComponentName2;

}  // namespace netquad

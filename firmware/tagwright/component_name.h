// The driver's names, for builds that install them. Its controllers have none.
#pragma once

#include "lib/services/driver_model.h"

namespace tagwright {

extern constinit EnglishComponentName<EFI_COMPONENT_NAME_PROTOCOL> gComponentName;
extern constinit EnglishComponentName<EFI_COMPONENT_NAME2_PROTOCOL> gComponentName2;

}  // namespace tagwright

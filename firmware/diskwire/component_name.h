// The names of the driver and of its SCSI channels, for builds that install them.
#pragma once

#include "lib/services/driver_model.h"

namespace diskwire {

extern constinit EnglishComponentName<EFI_COMPONENT_NAME_PROTOCOL> gComponentName;
extern constinit EnglishComponentName<EFI_COMPONENT_NAME2_PROTOCOL> gComponentName2;

}  // namespace diskwire

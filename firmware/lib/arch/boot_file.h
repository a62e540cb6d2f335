// What makes a removable medium bootable on this processor.
#pragma once

#include "uefi/base.h"

// The machine type of the processor's own PE images.
extern const UINT16 kNativeImageMachine;
// The file that is started when a boot option names only a device.
extern const CHAR16 kRemovableMediaFile[];

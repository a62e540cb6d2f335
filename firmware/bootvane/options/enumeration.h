// Keeping BootOrder in step with the machine's devices.
#pragma once

#include "lib/load_option/store.h"

namespace bootvane {

// For the image's list of libraries: registers the descriptions of devices.
Result<void> BootLibRegisterStrings();

// Deletes the options that can no longer boot, sees to it that every bootable device has one, and gives the options of
// BootOrder. Later calls in a boot do the work again only if the language is not that of the last one recorded.
Result<Vector<LOAD_OPTION_RECORD>> EnumerateBootOptions();

// Takes options that are missing, damaged or without a device out of the store and the order.
Result<void> DeleteInvalidBootOptions();

}  // namespace bootvane

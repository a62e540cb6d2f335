// The names of PCI class codes.
#pragma once

#include "lib/base/bytes.h"

namespace shell::debug1 {

struct PCI_CLASS_TEXTS {
  const CHAR8* base;
  const CHAR8* sub_class;
  const CHAR8* interface;
};

// The code is base class, sub-class and interface, from the high byte down. What has no name is "UNDEFINED".
PCI_CLASS_TEXTS PciClassTextLookup(UINT32 class_code);

// `header` is the start of a configuration space.
void PciPrintClassText(ByteSpan header, bool include_interface);

}  // namespace shell::debug1

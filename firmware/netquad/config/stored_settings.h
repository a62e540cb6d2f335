// The variable in which an interface's settings survive a reset:
//
//   checksum (2 bytes), count (2), a record for each item, and then the items' values, the first of them last
#pragma once

#include "lib/base/bytes.h"
#include "uefi/ip4_config2.h"

namespace netquad {

// The value of each item, by its data type; empty where there is none.
struct Ip4Settings {
  Bytes values[Ip4Config2DataTypeMaximum];
};

// Only the layout is checked, and a record that breaks it is passed over. A failed size probe is returned as it is,
// so a missing variable is EFI_NOT_FOUND. One that the probe finds but that then can't be read, for want of anything
// but memory, or that has a wrong checksum, is deleted, and is then EFI_NOT_FOUND like a missing one.
Result<Ip4Settings> Ip4Cfg2ReadVariable(const String& name);

Result<void> Ip4Cfg2WriteVariable(const String& name, std::span<const ByteSpan, Ip4Config2DataTypeMaximum> values);

}  // namespace netquad

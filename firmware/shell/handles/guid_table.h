// The built-in names of GUIDs. Where two rows share a name or a GUID, the first one answers.
#pragma once

#include <span>

#include "uefi/base.h"

namespace shell {

// Whether the protocols of an emulation host have names.
inline constexpr UINT8 PcdShellEmulationGuidNames = 1;

struct GUID_NAME_ROW {
  const CHAR8* Name;
  EFI_GUID Guid;
};

extern const std::span<const GUID_NAME_ROW> kGuidNameTable;
extern const std::span<const GUID_NAME_ROW> kEmulationGuidNameTable;

}  // namespace shell

// Making a variable read-only from the end of DXE until the next reset.
#pragma once

#include "uefi/base.h"

inline constexpr EFI_GUID VARIABLE_LOCK_PROTOCOL_GUID = "cd3d0a05-9e24-437c-a891-1ee053db7638"_guid;

struct VARIABLE_LOCK_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = VARIABLE_LOCK_PROTOCOL_GUID;

  EFI_STATUS(EFIAPI* RequestToLock)(VARIABLE_LOCK_PROTOCOL* self, const CHAR16* name, const EFI_GUID* vendor);
};
static_assert(sizeof(VARIABLE_LOCK_PROTOCOL) == 8);

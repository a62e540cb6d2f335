// Random numbers from the platform.
#pragma once

#include "uefi/base.h"

inline constexpr EFI_GUID EFI_RNG_PROTOCOL_GUID = "3152bca5-eade-433d-862e-c01cdc291f44"_guid;

// An algorithm is named by a GUID. The raw one gives the entropy source's output as it is.
using EFI_RNG_ALGORITHM = EFI_GUID;
inline constexpr EFI_RNG_ALGORITHM EFI_RNG_ALGORITHM_RAW = "e43176d7-b6e8-4827-b784-7ffdc4b68561"_guid;

struct EFI_RNG_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_RNG_PROTOCOL_GUID;

  // The algorithms that GetRNG supports, the default first. EFI_BUFFER_TOO_SMALL gives the size that the list needs.
  EFI_STATUS(EFIAPI* GetInfo)(EFI_RNG_PROTOCOL* self, UINTN* algorithm_list_size, EFI_RNG_ALGORITHM* algorithm_list);
  // Fills `value` with `length` bytes. A null algorithm is the default one; an unknown one is EFI_UNSUPPORTED, and
  // EFI_NOT_READY tells that there is no entropy yet.
  EFI_STATUS(EFIAPI* GetRNG)(EFI_RNG_PROTOCOL* self, const EFI_RNG_ALGORITHM* algorithm, UINTN length, UINT8* value);
};
static_assert(sizeof(EFI_RNG_PROTOCOL) == 16);

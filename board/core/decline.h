// For the members of a table or protocol that the board has no use for.
#pragma once

#include "uefi/status.h"

namespace board {

template <EFI_STATUS kStatus, typename... Parameters>
EFI_STATUS EFIAPI Answer(Parameters... /*ignored*/) {
  return kStatus;
}

// Fills each slot with a function that only answers `kStatus`.
template <EFI_STATUS kStatus = EFI_UNSUPPORTED, typename... Slots>
void Decline(Slots&... slots) {
  ((slots = Answer<kStatus>), ...);
}

}  // namespace board

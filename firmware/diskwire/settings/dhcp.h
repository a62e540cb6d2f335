// Settings from a DHCP server.
#pragma once

#include "diskwire/settings/records.h"

namespace diskwire {

// Takes a lease for the interface's addresses. If the target is to come from DHCP too, only offers with a usable root
// path are accepted.
Result<void> IScsiRunDhcp(EFI_HANDLE nic, IScsiSessionSettings& settings);

// A card that can't tell counts as plugged in.
inline Result<void> CheckMedia(EFI_HANDLE nic) {
  return NetDetectMediaPresent(nic).ValueOr(true) ? EFI_SUCCESS : EFI_NO_MEDIA;
}

}  // namespace diskwire

// What the sample driver's files share.
#pragma once

#include "lib/services/protocol.h"

// Installs a protocol until the driver is unloaded, and gives its handle: a new one for null.
Result<EFI_HANDLE> Publish(EFI_HANDLE handle, const EFI_GUID& guid, const void* interface);
template <typename Protocol>
Result<EFI_HANDLE> Publish(EFI_HANDLE handle, const Protocol& interface) {
  return Publish(handle, Protocol::kGuid, &interface);
}

// One handle with an awkward instance of each protocol that the shell describes.
Result<void> PublishSpecimens();

// Making and destroying children.
#pragma once

#include "uefi/driver_model.h"

namespace netquad {

EFI_STATUS EFIAPI Ip4SbCreateChild(EFI_SERVICE_BINDING_PROTOCOL* self, EFI_HANDLE* handle);
EFI_STATUS EFIAPI Ip4SbDestroyChild(EFI_SERVICE_BINDING_PROTOCOL* self, EFI_HANDLE handle);

}  // namespace netquad

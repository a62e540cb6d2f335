// The name under which this machine logs in to iSCSI targets.
#pragma once

#include "uefi/base.h"

inline constexpr EFI_GUID EFI_ISCSI_INITIATOR_NAME_PROTOCOL_GUID = "59324945-ec44-4c0d-b1cd-9db139df070c"_guid;

struct EFI_ISCSI_INITIATOR_NAME_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_ISCSI_INITIATOR_NAME_PROTOCOL_GUID;

  EFI_STATUS(EFIAPI* Get)(EFI_ISCSI_INITIATOR_NAME_PROTOCOL* self, UINTN* size, void* buffer);
  EFI_STATUS(EFIAPI* Set)(EFI_ISCSI_INITIATOR_NAME_PROTOCOL* self, UINTN* size, void* buffer);
};
static_assert(sizeof(EFI_ISCSI_INITIATOR_NAME_PROTOCOL) == 16);

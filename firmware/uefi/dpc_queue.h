// Deferred procedure calls: work queued at a high task priority to be run at a lower one.
#pragma once

#include "uefi/base.h"

using DPC_PROCEDURE = void(EFIAPI*)(void* context);

inline constexpr EFI_GUID DPC_QUEUE_PROTOCOL_GUID = "480f8ae9-0c46-4aa9-bc89-db9fba619806"_guid;

struct DPC_QUEUE_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = DPC_QUEUE_PROTOCOL_GUID;

  EFI_STATUS(EFIAPI* QueueDpc)(DPC_QUEUE_PROTOCOL* self, EFI_TPL tpl, DPC_PROCEDURE procedure, void* context);
  // Runs the calls queued at or above the caller's priority; EFI_NOT_FOUND if there were none.
  EFI_STATUS(EFIAPI* DispatchDpc)(DPC_QUEUE_PROTOCOL* self);
};
static_assert(sizeof(DPC_QUEUE_PROTOCOL) == 16);

// Deferred calls, by which a notification at a high task priority hands its work to a lower one. An image that uses
// them lists DpcAccessConstructor among its libraries.
#pragma once

#include "lib/base/result.h"
#include "uefi/dpc_queue.h"

Result<void> DpcAccessConstructor();

// The procedure runs at `level` when somebody dispatches. A queued call can't be taken back.
Result<void> DpcLibQueue(EFI_TPL level, DPC_PROCEDURE procedure, void* context);

template <auto Method, typename Object>
void EFIAPI RunDeferredMethod(void* object) {
  (static_cast<Object*>(object)->*Method)();
}

// Queues a member function:  DpcLibQueue<&Request::OnSent>(TPL_CALLBACK, *this)
template <auto Method, typename Object>
Result<void> DpcLibQueue(EFI_TPL level, Object& object) {
  return DpcLibQueue(level, &RunDeferredMethod<Method, Object>, &object);
}

// Runs the calls queued so far, by any image. EFI_NOT_FOUND if there were none.
Result<void> DpcLibDispatch();

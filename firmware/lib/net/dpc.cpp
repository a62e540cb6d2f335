#include "lib/net/dpc.h"

#include "lib/services/image.h"

namespace {

constinit DPC_QUEUE_PROTOCOL* DpcQueue = nullptr;

}  // namespace

Result<void> DpcAccessConstructor() {
  DpcQueue = TRY(RequireProtocol<DPC_QUEUE_PROTOCOL>("DPC protocol"));
  return {};
}

Result<void> DpcLibQueue(EFI_TPL level, DPC_PROCEDURE procedure, void* context) {
  return DpcQueue->QueueDpc(DpcQueue, level, procedure, context);
}

Result<void> DpcLibDispatch() { return DpcQueue->DispatchDpc(DpcQueue); }

#include "lib/net/dpc.h"

#include "lib/services/image.h"

namespace {

constinit DPC_QUEUE_PROTOCOL* gDpcQueue = nullptr;

}  // namespace

Result<void> DpcAccessConstructor() {
  gDpcQueue = TRY(RequireProtocol<DPC_QUEUE_PROTOCOL>("DPC protocol"));
  return {};
}

Result<void> DpcLibQueue(EFI_TPL level, DPC_PROCEDURE procedure, void* context) {
  return gDpcQueue->QueueDpc(gDpcQueue, level, procedure, context);
}

Result<void> DpcLibDispatch() { return gDpcQueue->DispatchDpc(gDpcQueue); }

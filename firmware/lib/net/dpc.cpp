#include "lib/net/dpc.h"

#include "lib/services/protocol.h"

namespace {

constinit DPC_QUEUE_PROTOCOL* DpcQueue = nullptr;

}  // namespace

Result<void> DpcAccessConstructor() {
  DpcQueue = TRY(LocateProtocol<DPC_QUEUE_PROTOCOL>());
  return {};
}

Result<void> DpcLibQueue(EFI_TPL level, DPC_PROCEDURE procedure, void* context) {
  return DpcQueue->QueueDpc(DpcQueue, level, procedure, context);
}

Result<void> DpcLibDispatch() { return DpcQueue->DispatchDpc(DpcQueue); }

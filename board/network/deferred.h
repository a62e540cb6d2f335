// Deferred calls: the queue itself, and the tasks by which the network services use it.
#pragma once

#include <array>
#include <deque>
#include <functional>

#include "board/core/device.h"
#include "lib/base/served.h"
#include "lib/services/event.h"
#include "uefi/dpc_queue.h"

namespace board {

class DeferredCalls final : public Device {
 public:
  DeferredCalls();
  void PowerOn() override;

 private:
  struct Call {
    DPC_PROCEDURE procedure;
    void* context;
  };

  EFI_STATUS Queue(EFI_TPL tpl, DPC_PROCEDURE procedure, void* context);
  EFI_STATUS Dispatch();

  Served<DPC_QUEUE_PROTOCOL, DeferredCalls> protocol_;
  std::array<std::deque<Call>, TPL_HIGH_LEVEL + 1> queues_;
};

// Signals a caller's event, unless it is null, and runs what that has deferred. Any child may be gone afterwards.
void SignalAndDispatch(EFI_EVENT event);

// Work that runs at TPL_CALLBACK after its event is signalled or its time has come. As a deferred call it runs even
// beneath an image that polls at that very priority. The work may destroy its task.
class Task {
 public:
  explicit Task(std::function<void()> work);
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { Retire(); }

  EFI_EVENT event() const { return event_.Get(); }
  void RunAfter(Duration delay);
  // Calls off RunAfter, and a run that is already due.
  void Cancel();
  // The work never runs again, though the event may still be signalled.
  void Retire();

 private:
  static void EFIAPI Run(void* key);
  void OnSignal();
  void OnCallback();

  std::function<void()> work_;
  uintptr_t key_;
  bool is_due_ = false;
  Event event_;
  Event callback_;
};

}  // namespace board

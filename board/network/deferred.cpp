#include "board/network/deferred.h"

#include <map>

#include "board/core/events.h"
#include "lib/net/dpc.h"
#include "lib/services/protocol.h"

namespace board {
namespace {

// A queued call can't be taken back, so it names its task by a key that is never used again.
std::map<uintptr_t, Task*> gTasks;
uintptr_t gLastKey = 0;

}  // namespace

DeferredCalls::DeferredCalls()
    : protocol_{{Member<&DeferredCalls::Queue>::Call, Member<&DeferredCalls::Dispatch>::Call}, this} {}

void DeferredCalls::PowerOn() {
  queues_ = {};
  (*InstallProtocol(nullptr, *protocol_.get())).Release();
  // The protocol has just been installed.
  CannotFail(DpcAccessConstructor());
}

EFI_STATUS DeferredCalls::Queue(EFI_TPL tpl, DPC_PROCEDURE procedure, void* context) {
  if (tpl < TPL_APPLICATION || tpl > TPL_HIGH_LEVEL || procedure == nullptr) return EFI_INVALID_PARAMETER;
  queues_[tpl].push_back({procedure, context});
  return EFI_SUCCESS;
}

EFI_STATUS DeferredCalls::Dispatch() {
  EFI_STATUS status = EFI_NOT_FOUND;
  const EFI_TPL lowest = CurrentTpl();
  for (EFI_TPL tpl = TPL_HIGH_LEVEL; tpl >= lowest; --tpl) {
    while (!queues_[tpl].empty()) {
      const Call call = queues_[tpl].front();
      queues_[tpl].pop_front();
      const RaisedTpl raised(tpl);
      call.procedure(call.context);
      status = EFI_SUCCESS;
    }
  }
  return status;
}

void SignalAndDispatch(EFI_EVENT event) {
  if (event != nullptr) gBS->SignalEvent(event);
  Ignore(DpcLibDispatch());
}

// The board's events take no pool, so creating them can't fail.
Task::Task(std::function<void()> work)
    : work_(std::move(work)),
      key_(++gLastKey),
      event_(*Event::Calling<&Task::OnSignal>(*this, TPL_NOTIFY, EVT_TIMER)),
      callback_(*Event::Calling<&Task::OnCallback>(*this, TPL_CALLBACK)) {
  gTasks[key_] = this;
}

void Task::RunAfter(Duration delay) {
  Cancel();
  const auto microseconds = std::chrono::ceil<std::chrono::microseconds>(std::max(delay, Duration::zero()));
  CannotFail(event_.SetTimer(TimerRelative, Microseconds(static_cast<UINT64>(microseconds.count()))));
}

void Task::Cancel() {
  event_.CancelTimer();
  is_due_ = false;
}

void Task::Retire() { gTasks.erase(key_); }

void Task::OnSignal() {
  if (std::exchange(is_due_, true)) return;
  // The board's queue takes any procedure at a valid level.
  CannotFail(DpcLibQueue(TPL_CALLBACK, Run, reinterpret_cast<void*>(key_)));
  callback_.Signal();
}

void Task::OnCallback() {
  if (is_due_) Ignore(DpcLibDispatch());
}

void Task::Run(void* key) {
  const auto found = gTasks.find(reinterpret_cast<uintptr_t>(key));
  if (found == gTasks.end() || !std::exchange(found->second->is_due_, false)) return;
  const std::function<void()> work = found->second->work_;
  work();
}

}  // namespace board

// How the driver gets to run. Its work runs at TPL_CALLBACK. Only notify-level work interrupts it: the signal of a
// token's event, which queues that event's work (the list of due events); a user's recycling of a datagram (the list
// of those in users' hands); and the arrival of an IPsec driver (a flag). The driver changes those lists only at
// TPL_NOTIFY. Whatever dispatches the deferred calls may also enter the driver anew, and sending, cancelling and
// completing a frame all do: across these, code holds a Shared reference to what it still needs, and no place in a
// list.
#pragma once

#include "lib/base/list.h"
#include "lib/services/event.h"

namespace netquad {

// Lasts for each call into the driver.
class [[nodiscard]] DriverCall {
 public:
  DriverCall() { ++depth_; }
  ~DriverCall() { --depth_; }

  // Whether an earlier call waits for this one to return.
  static bool IsNested() { return depth_ > 1; }

 private:
  static constinit inline size_t depth_ = 0;
  RaisedTpl priority_{TPL_CALLBACK};
};

// An event for the tokens of the services beneath, whose work runs as a deferred call. A queued call can't be taken
// back, so it points to nothing and runs whichever work is due: the event may be destroyed at any time, also by its
// own work.
class DeferredEvent {
 public:
  DeferredEvent() = default;
  DeferredEvent(const DeferredEvent&) = delete;
  DeferredEvent& operator=(const DeferredEvent&) = delete;
  ~DeferredEvent();

  // The work is `void Work(Object&)`. The object must stay where it is.
  template <auto Work, typename Object>
  Result<void> Create(Object& object) {
    work_ = [](void* context) { Work(*static_cast<Object*>(context)); };
    context_ = &object;
    event_ = TRY(Event::Calling<&DeferredEvent::OnSignal>(*this, TPL_NOTIFY));
    return {};
  }

  EFI_EVENT Get() const { return event_.Get(); }

  // Does all work that is due, without waiting for a dispatch. That includes any for which no call could be queued.
  static void RunDueWork();

 private:
  static bool RunNext();
  void OnSignal();
  void Withdraw();

  // Null unless the work is due.
  LIST_LINK link_{};
  void (*work_)(void* context) = nullptr;
  void* context_ = nullptr;
  Event event_;
};

// Time is kept in the ticks of the service's timer, one a second.

constexpr UINT32 WholeSeconds(UINT32 microseconds) {
  constexpr UINT64 kPerSecond = 1'000'000;
  return static_cast<UINT32>((microseconds + kPerSecond - 1) / kPerSecond);
}

// Whether the time ran out with this tick. A count of 0 stands still.
constexpr bool CountDown(UINT32& seconds) {
  if (seconds == 0) return false;
  return --seconds == 0;
}

}  // namespace netquad

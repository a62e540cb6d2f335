// Events, timers and the task priority, with their owners.
#pragma once

#include <span>

#include "lib/base/interval.h"
#include "lib/base/result.h"
#include "lib/base/tables.h"

// Does nothing else for at least `time`.
inline void Stall(Interval time) { gBS->Stall(time.WholeMicroseconds()); }

// Raises the task priority until the end of the scope.
class [[nodiscard]] RaisedTpl {
 public:
  explicit RaisedTpl(EFI_TPL level) : previous_(gBS->RaiseTPL(level)) {}
  RaisedTpl(const RaisedTpl&) = delete;
  RaisedTpl& operator=(const RaisedTpl&) = delete;
  ~RaisedTpl() { gBS->RestoreTPL(previous_); }

  EFI_TPL Previous() const { return previous_; }

 private:
  EFI_TPL previous_;
};

class Event {
 public:
  // With a `group`, signalling any member of it signals this event too.
  static Result<Event> Create(UINT32 type = 0, EFI_TPL level = TPL_CALLBACK, EFI_EVENT_NOTIFY notify = nullptr,
                              void* context = nullptr, const EFI_GUID* group = nullptr);

  // An event whose notification calls a member function:  Event::Calling<&Service::OnTick>(*this, TPL_CALLBACK,
  // EVT_TIMER) The object must stay where it is while the event lives.
  template <auto Method, typename Object>
  static Result<Event> Calling(Object& object, EFI_TPL level, UINT32 type = 0, const EFI_GUID* group = nullptr) {
    if ((type & EVT_NOTIFY_WAIT) == 0) type |= EVT_NOTIFY_SIGNAL;
    return Create(type, level, &Notify<Method, Object>, &object, group);
  }

  // A running timer without a notification, for Check and WaitForAny.
  static Result<Event> Timeout(Interval delay);

  constexpr Event() = default;
  // Takes over an event that was created elsewhere.
  constexpr explicit Event(EFI_EVENT event) : event_(event) {}
  Event(Event&& other) noexcept : event_(other.Release()) {}
  Event& operator=(Event&& other) noexcept {
    Event taken(std::move(other));
    std::swap(event_, taken.event_);
    return *this;
  }
  ~Event() { Close(); }

  EFI_EVENT Get() const { return event_; }
  explicit operator bool() const { return event_ != nullptr; }

  void Signal() const { gBS->SignalEvent(event_); }
  // Whether the event was signalled; afterwards it no longer is.
  bool Check() const { return gBS->CheckEvent(event_) == EFI_SUCCESS; }
  Result<void> SetTimer(EFI_TIMER_DELAY type, Interval delay) const {
    return gBS->SetTimer(event_, type, delay.TimerUnits());
  }
  void CancelTimer() const { gBS->SetTimer(event_, TimerCancel, 0); }

  void Close() {
    if (event_ != nullptr) gBS->CloseEvent(Release());
  }
  EFI_EVENT Release() { return std::exchange(event_, nullptr); }

 private:
  template <auto Method, typename Object>
  static void EFIAPI Notify(EFI_EVENT /*event*/, void* object) {
    (static_cast<Object*>(object)->*Method)();
  }

  EFI_EVENT event_ = nullptr;
};

// A moment that stays where it was set, however many waits it bounds.
class Deadline {
 public:
  // The one that never comes.
  static Deadline Never() { return {}; }
  static Result<Deadline> After(Interval delay);
  // One that has passed until Restart sets it, and whose Restart needs no memory.
  static Result<Deadline> Reusable();

  Deadline(Deadline&&) = default;
  Deadline& operator=(Deadline&&) = default;

  // Sets the moment anew, `delay` from now. Only for one that has a timer. Should the timer refuse, the deadline has
  // passed, so that no wait that it bounds goes on without end.
  Result<void> Restart(Interval delay);
  // Once it has passed, it stays passed.
  bool HasPassed() const;

 private:
  Deadline() = default;

  Event timer_;
  mutable bool has_passed_ = false;
};

// Waits until one of the events is signalled, and returns its index.
Result<size_t> WaitForAny(std::initializer_list<EFI_EVENT> events);

// Events, timers and the task priority, with their owners.
#pragma once

#include <span>

#include "lib/base/result.h"
#include "lib/base/tables.h"

// Timers count units of 100 ns.
constexpr UINT64 Microseconds(UINT64 count) { return count * 10; }
constexpr UINT64 Milliseconds(UINT64 count) { return Microseconds(count) * 1000; }
constexpr UINT64 Seconds(UINT64 count) { return Milliseconds(count) * 1000; }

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
  static Result<Event> Timeout(UINT64 delay);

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
  Result<void> SetTimer(EFI_TIMER_DELAY type, UINT64 delay) const { return gBS->SetTimer(event_, type, delay); }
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

// A moment that stays where it was set, however many waits it bounds. Without a delay it never comes.
class Deadline {
 public:
  static Result<Deadline> After(UINT64 delay);
  // One that is not set yet, and whose Restart needs no memory.
  static Result<Deadline> Create();

  // Never comes.
  constexpr Deadline() = default;

  // Sets the moment anew, `delay` from now; with 0 it never comes. Only for one that was made with a timer.
  Result<void> Restart(UINT64 delay);
  // Once it has passed, it stays passed.
  bool HasPassed() const;

 private:
  Event timer_;
  mutable bool has_passed_ = false;
};

// Waits until one of the events is signalled, and returns its index.
Result<size_t> WaitForAny(std::initializer_list<EFI_EVENT> events);

#include "lib/services/event.h"

#include "lib/base/assert.h"

Result<Event> Event::Create(UINT32 type, EFI_TPL level, EFI_EVENT_NOTIFY notify, void* context, const EFI_GUID* group) {
  EFI_EVENT event = nullptr;
  TRY(group != nullptr ? gBS->CreateEventEx(type, level, notify, context, group, &event)
                       : gBS->CreateEvent(type, level, notify, context, &event));
  return Event(event);
}

Result<Event> Event::Timeout(Interval delay) {
  Event timer = TRY(Create(EVT_TIMER));
  TRY(timer.SetTimer(TimerRelative, delay));
  return timer;
}

Result<Deadline> Deadline::After(Interval delay) {
  Deadline deadline = TRY(Reusable());
  TRY(deadline.Restart(delay));
  return deadline;
}

Result<Deadline> Deadline::Reusable() {
  Deadline deadline;
  deadline.timer_ = TRY(Event::Create(EVT_TIMER));
  deadline.has_passed_ = true;
  return deadline;
}

// A timer that fired while nobody looked would otherwise end the next wait at once.
Result<void> Deadline::Restart(Interval delay) {
  ASSERT(timer_);
  has_passed_ = true;
  timer_.CancelTimer();
  timer_.Check();
  TRY(timer_.SetTimer(TimerRelative, delay));
  has_passed_ = false;
  return {};
}

bool Deadline::HasPassed() const {
  if (!has_passed_ && timer_) has_passed_ = timer_.Check();
  return has_passed_;
}

Result<size_t> WaitForAny(std::initializer_list<EFI_EVENT> events) {
  UINTN index = 0;
  TRY(gBS->WaitForEvent(events.size(), events.begin(), &index));
  return index;
}

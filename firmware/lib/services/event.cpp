#include "lib/services/event.h"

Result<Event> Event::Create(UINT32 type, EFI_TPL level, EFI_EVENT_NOTIFY notify, void* context, const EFI_GUID* group) {
  EFI_EVENT event = nullptr;
  TRY(group != nullptr ? gBS->CreateEventEx(type, level, notify, context, group, &event)
                       : gBS->CreateEvent(type, level, notify, context, &event));
  return Event(event);
}

Result<Event> Event::Timeout(UINT64 delay) {
  Event timer = TRY(Create(EVT_TIMER));
  TRY(timer.SetTimer(TimerRelative, delay));
  return timer;
}

Result<size_t> WaitForAny(std::initializer_list<EFI_EVENT> events) {
  UINTN index = 0;
  TRY(gBS->WaitForEvent(events.size(), events.begin(), &index));
  return index;
}

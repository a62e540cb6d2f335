#include "lib/services/helpers.h"

#include "lib/base/debug.h"

namespace {

Result<Event> JoinGroup(const EFI_GUID& group, AsciiView refusal, EFI_TPL level, EFI_EVENT_NOTIFY notify,
                        void* context) {
  const bool has_event_groups = gST->Hdr.Revision >= kFirstUefiRevision;
  if (!has_event_groups) {
    DebugMessage(DBGLVL_ERROR, refusal);
    ASSERT(has_event_groups);
    return Error(EFI_UNSUPPORTED);
  }
  return Event::Create(EVT_NOTIFY_SIGNAL, level, notify != nullptr ? notify : EventNotifyNothing, context, &group);
}

}  // namespace

void EFIAPI EventNotifyNothing(EFI_EVENT /*event*/, void* /*context*/) {}

Result<Event> CreateLegacyBootEventEx(EFI_TPL level, EFI_EVENT_NOTIFY notify, void* context) {
  return JoinGroup(EFI_EVENT_LEGACY_BOOT_GUID, "EFI1.1 can't support LegacyBootEvent!", level, notify, context);
}

Result<Event> CreateReadyToBootEventEx(EFI_TPL level, EFI_EVENT_NOTIFY notify, void* context) {
  return JoinGroup(EFI_EVENT_GROUP_READY_TO_BOOT, "EFI1.1 can't support ReadyToBootEvent!", level, notify, context);
}

Result<Event> CreateReadyToBootEvent() { return CreateReadyToBootEventEx(TPL_CALLBACK, nullptr, nullptr); }

Result<void> SignalReadyToBoot() {
  Event event = TRY(CreateReadyToBootEvent());
  event.Signal();
  return gBS->CloseEvent(event.Release());
}

/*
 * Records which events are to be signalled for new interfaces of a protocol, and how far each
 * registration has got through them. A registration is reached by token, by protocol or by event.
 * NotifyProtocol only signals; the interface itself is found by PeekNewInterface, and the
 * registration moves on only when MarkShown is called.
 */
#include "board/core/notifications.h"

#include "board/core/events.h"
#include "board/core/guid_map.h"
#include "board/core/slot_table.h"
#include "lib/base/tables.h"

namespace board {
namespace {

constexpr uint32_t kFirstRegistrationToken = 0x70000000;

struct Registration {
  void* token = nullptr;
  EFI_GUID protocol{};
  EFI_EVENT event = nullptr;
  uint64_t last_shown = 0;  // The serial of an interface.
};

// The two indexes point into `registrations`, so a registration has to leave both before its slot
// is removed.
struct Registry {
  SlotTable<Registration, kFirstRegistrationToken> registrations;
  GuidMap<std::vector<Registration*>> by_protocol;
  std::unordered_multimap<EFI_EVENT, Registration*> by_event;
};
Registry gRegistry;

EFI_STATUS EFIAPI RegisterProtocolNotify(const EFI_GUID* protocol, EFI_EVENT event, void** token) {
  CheckTpl(TPL_NOTIFY, "RegisterProtocolNotify");
  if (protocol == nullptr || token == nullptr || !IsEvent(event)) return EFI_INVALID_PARAMETER;
  Registration& registration = gRegistry.registrations.Add();
  registration.protocol = *protocol;
  registration.event = event;
  gRegistry.by_protocol[*protocol].push_back(&registration);
  gRegistry.by_event.emplace(event, &registration);
  *token = registration.token;
  return EFI_SUCCESS;
}

}  // namespace

void StartNotifications(EFI_BOOT_SERVICES& services) { services.RegisterProtocolNotify = RegisterProtocolNotify; }

void StopNotifications() { gRegistry = {}; }

void NotifyProtocol(EFI_GUID protocol) {
  // Lives until the loop is done: a notification function that ran inside it could register or
  // cancel, and so change the vector being walked.
  const DeferredNotifications deferred;
  const auto found = gRegistry.by_protocol.find(protocol);
  if (found == gRegistry.by_protocol.end()) return;
  for (const Registration* registration : found->second) gBS->SignalEvent(registration->event);
}

void CancelProtocolNotifications(EFI_EVENT event) {
  // An event may have several registrations. Each pass takes one out, until `extract` finds none.
  while (const auto entry = gRegistry.by_event.extract(event)) {
    Registration& registration = *entry.mapped();
    std::erase(gRegistry.by_protocol[registration.protocol], &registration);
    gRegistry.registrations.Remove(registration);
  }
}

const Interface* PeekNewInterface(const void* token) {
  const Registration* registration = gRegistry.registrations.Find(token);
  if (registration == nullptr) return nullptr;
  const auto& installed = InterfacesOf(registration->protocol);
  // Serials start above the initial 0, so a new registration begins with the oldest interface.
  // With serials 3, 5 and 8 and 5 last shown, this finds 8.
  const auto next = installed.upper_bound(registration->last_shown);
  return next == installed.end() ? nullptr : next->second;
}

void MarkShown(const void* token, const Interface& interface) {
  // `token` must still be registered.
  gRegistry.registrations.Find(token)->last_shown = interface.serial;
}

}  // namespace board

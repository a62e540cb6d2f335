// Protocol notification: who wants to hear of new interfaces, and which of them each has been shown.
#pragma once

#include "board/core/handles.h"

namespace board {

// Fills in RegisterProtocolNotify.
void StartNotifications(EFI_BOOT_SERVICES& services);
void StopNotifications();

// Signals the events that are registered for `protocol`.
void NotifyProtocol(EFI_GUID protocol);

void CancelProtocolNotifications(EFI_EVENT event);

// The oldest interface that `registration` has not been shown, even one older than the registration, or null.
const Interface* PeekNewInterface(const void* registration);
void MarkShown(const void* registration, const Interface& interface);

}  // namespace board

// Task priorities, events, event groups and timers.
#pragma once

#include <optional>

#include "board/core/account.h"
#include "board/core/clock.h"
#include "uefi/boot_services.h"

namespace board {

// Fills in RaiseTPL, RestoreTPL and the event services, all but WaitForEvent.
void StartEvents(EFI_BOOT_SERVICES& services);
// From now on no timer fires, no device is polled and no notification runs. The priority falls to TPL_APPLICATION.
void HaltEvents();
void StopEvents();

EFI_TPL CurrentTpl();

// Reports misuse if the task priority is above the highest at which `service` may be called. In the firmware's calling
// convention, like all that the pool services call on their common path, so that a service needn't save the ten
// vector registers that a callee in the host's convention may change.
void EFIAPI CheckTpl(EFI_TPL highest, const char* service);

// Reports misuse, and goes back to `expected`, if `callee` has returned at another task priority.
void CheckTplAfter(EFI_TPL expected, const char* callee);

// Holds notifications back until the end of a scope.
class DeferredNotifications {
 public:
  DeferredNotifications();
  DeferredNotifications(const DeferredNotifications&) = delete;
  DeferredNotifications& operator=(const DeferredNotifications&) = delete;
  ~DeferredNotifications();

 private:
  EFI_TPL previous_;
};

// The board's interrupt: polls the devices if that is due, signals the timers that have expired, and runs the
// notifications that the task priority allows. It takes one look at the clock when there is nothing to do.
void Tick();
// The same after a sleep, when a device may have something whether its poll is due or not.
void TickAfterSleep();

std::optional<Duration> NextTimerDeadline();

// `count` units of time, cut to some decades so that a deadline can't overflow.
Duration Delay(uint64_t count, Duration unit);

// CheckEvent, without a tick.
EFI_STATUS TestEvent(EFI_EVENT event);

bool IsEvent(EFI_EVENT event);
bool IsSignaled(EFI_EVENT event);
bool IsArmedTimer(EFI_EVENT event);
// True for an event of the type EVT_NOTIFY_WAIT, which polls for something.
bool IsWaitEvent(EFI_EVENT event);

void SignalGroup(const EFI_GUID& group);

// Closes, as misuse, the events whose notification functions lie in an image that is about to go.
void CloseEventsCalling(const Account& image);

}  // namespace board

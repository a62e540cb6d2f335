#include "board/core/events.h"

#include <algorithm>
#include <array>
#include <bit>
#include <deque>
#include <map>
#include <utility>

#include "board/core/guid_map.h"
#include "board/core/hex.h"
#include "board/core/machine.h"
#include "board/core/notifications.h"
#include "board/core/report.h"
#include "board/core/slot_table.h"
#include "board/core/watchdog.h"
#include "uefi/status.h"

namespace board {
namespace {

using namespace std::chrono_literals;

// How often devices are polled, and the shortest period of a timer.
constexpr Duration kTickPeriod = 1ms;
constexpr Duration kTimerUnit = 100ns;
constexpr Duration kLongestDelay = std::chrono::years{50};
constexpr uint32_t kFirstEventToken = 0x68000000;
// Busy code that checks a plain event between short steps looks at the clock about this often, and at most after this
// many checks, rather than at each check.
constexpr Duration kBusyLookGap = 20us;
constexpr uint32_t kMostBusyChecksUnlooked = 64;

struct Event;
using TimerQueue = std::multimap<Duration, Event*>;

struct Event {
  EFI_EVENT token = nullptr;
  UINT32 type = 0;
  EFI_TPL notify_tpl = 0;
  EFI_EVENT_NOTIFY notify = nullptr;
  void* context = nullptr;
  std::optional<EFI_GUID> group;
  Account* owner = nullptr;
  bool signaled = false;
  bool queued = false;
  std::optional<TimerQueue::iterator> timer;
  Duration period{};  // Zero for a timer that fires once.

  bool Is(UINT32 flag) const { return (type & flag) != 0; }
};

struct State {
  SlotTable<Event, kFirstEventToken> events;
  GuidMap<std::vector<Event*>> groups;
  TimerQueue timers;
  // Tokens, since an event may be closed while it waits for its turn.
  std::array<std::deque<EFI_EVENT>, TPL_HIGH_LEVEL + 1> queues;
  uint64_t queued_levels = 0;  // A bit for each queue that isn't empty.
  EFI_TPL tpl = TPL_APPLICATION;
  Duration next_poll{};
  bool halted = false;
  // The checks of plain events: when one last looked at the clock, and how many may pass over it before the next.
  Duration last_busy_look{};
  uint32_t busy_checks_unlooked = 0;
  uint32_t busy_checks_to_pass = 0;
};
State gState;

void QueueNotification(Event& event) {
  if (std::exchange(event.queued, true)) return;
  gState.queues[event.notify_tpl].push_back(event.token);
  gState.queued_levels |= uint64_t{1} << event.notify_tpl;
}

void RunFirstNotification(EFI_TPL level) {
  std::deque<EFI_EVENT>& queue = gState.queues[level];
  Event* event = gState.events.Find(queue.front());
  queue.pop_front();
  if (queue.empty()) gState.queued_levels &= ~(uint64_t{1} << level);
  if (event == nullptr) return;

  event->queued = false;
  if (event->Is(EVT_NOTIFY_SIGNAL)) event->signaled = false;
  const EFI_TPL interrupted = std::exchange(gState.tpl, level);
  event->notify(event->token, event->context);
  CheckTplAfter(level, "a notification function");
  gState.tpl = interrupted;
}

void RunNotifications() {
  while (gState.queued_levels >> (gState.tpl + 1) != 0 && !gState.halted) {
    RunFirstNotification(static_cast<EFI_TPL>(std::bit_width(gState.queued_levels)) - 1);
  }
}

void MarkSignaled(Event& event) {
  event.signaled = true;
  if (event.Is(EVT_NOTIFY_SIGNAL)) QueueNotification(event);
}

void Signal(Event& event) {
  if (!event.group) return MarkSignaled(event);
  for (Event* member : gState.groups[*event.group]) MarkSignaled(*member);
}

void Disarm(Event& event) {
  if (event.timer) gState.timers.erase(*event.timer);
  event.timer.reset();
}

void SignalExpiredTimers(Duration now) {
  while (!gState.timers.empty() && gState.timers.begin()->first <= now) {
    const auto [deadline, event] = *gState.timers.begin();
    Disarm(*event);
    if (event->period != Duration::zero()) {
      // Periods that passed unseen are dropped, but the timer keeps its phase.
      event->timer = gState.timers.emplace(now + event->period - (now - deadline) % event->period, event);
    }
    Signal(*event);
  }
}

void Close(Event& event) {
  Disarm(event);
  if (event.group) std::erase(gState.groups[*event.group], &event);
  CancelProtocolNotifications(event.token);
  --event.owner->held.events;
  gState.events.Remove(event);
}

// A null event is how callers say "none"; any other that isn't open is stale.
Event* FindEvent(EFI_EVENT token, const char* service) {
  Event* event = gState.events.Find(token);
  if (event == nullptr && token != nullptr) {
    ReportMisuse(std::string(service) + " of " + Hex(token) + ", which is not an open event");
  }
  return event;
}

void ReportTplChange(const char* service, EFI_TPL to) {
  ReportMisuse(std::string(service) + " from task priority " + std::to_string(gState.tpl) + " to " +
               std::to_string(to));
}

EFI_TPL EFIAPI RaiseTpl(EFI_TPL tpl) {
  if (tpl >= gState.tpl && tpl <= TPL_HIGH_LEVEL) return std::exchange(gState.tpl, tpl);
  ReportTplChange("RaiseTPL", tpl);
  return gState.tpl;
}

void EFIAPI RestoreTpl(EFI_TPL tpl) {
  if (tpl > gState.tpl || tpl < TPL_APPLICATION) return ReportTplChange("RestoreTPL", tpl);
  gState.tpl = tpl;
  Tick();
}

bool IsEventType(UINT32 type) {
  if (type == EVT_SIGNAL_EXIT_BOOT_SERVICES || type == EVT_SIGNAL_VIRTUAL_ADDRESS_CHANGE) return true;
  const UINT32 notification = type & ~(EVT_TIMER | EVT_RUNTIME);
  return notification == 0 || notification == EVT_NOTIFY_WAIT || notification == EVT_NOTIFY_SIGNAL;
}

const EFI_GUID* GroupOfType(UINT32 type) {
  if (type == EVT_SIGNAL_EXIT_BOOT_SERVICES) return &EFI_EVENT_GROUP_EXIT_BOOT_SERVICES;
  if (type == EVT_SIGNAL_VIRTUAL_ADDRESS_CHANGE) return &EFI_EVENT_GROUP_VIRTUAL_ADDRESS_CHANGE;
  return nullptr;
}

EFI_STATUS Create(Account& owner, UINT32 type, EFI_TPL tpl, EFI_EVENT_NOTIFY notify, void* context,
                  const EFI_GUID* group, EFI_EVENT* token) {
  CheckTpl(TPL_HIGH_LEVEL - 1, "CreateEvent");
  if (token == nullptr || !IsEventType(type) || (group && GroupOfType(type))) return EFI_INVALID_PARAMETER;
  const bool notifies = (type & (EVT_NOTIFY_WAIT | EVT_NOTIFY_SIGNAL)) != 0;
  if (notifies && (notify == nullptr || tpl <= TPL_APPLICATION || tpl >= TPL_HIGH_LEVEL)) return EFI_INVALID_PARAMETER;

  Event& event = gState.events.Add();
  event.type = type;
  event.owner = &owner;
  ++owner.held.events;
  if (notifies) {
    event.notify_tpl = tpl;
    event.notify = notify;
    event.context = context;
  }
  if (group == nullptr) group = GroupOfType(type);
  if (group != nullptr) {
    event.group = *group;
    gState.groups[*group].push_back(&event);
  }
  *token = event.token;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI CreateEvent(UINT32 type, EFI_TPL tpl, EFI_EVENT_NOTIFY notify, void* context, EFI_EVENT* token) {
  return Create(AccountAt(__builtin_return_address(0)), type, tpl, notify, context, nullptr, token);
}

EFI_STATUS EFIAPI CreateEventEx(UINT32 type, EFI_TPL tpl, EFI_EVENT_NOTIFY notify, const void* context,
                                const EFI_GUID* group, EFI_EVENT* token) {
  return Create(AccountAt(__builtin_return_address(0)), type, tpl, notify, const_cast<void*>(context), group, token);
}

EFI_STATUS EFIAPI SetTimer(EFI_EVENT token, EFI_TIMER_DELAY kind, UINT64 time) {
  Event* event = FindEvent(token, "SetTimer");
  if (event == nullptr || !event->Is(EVT_TIMER) || kind > TimerRelative) return EFI_INVALID_PARAMETER;
  Disarm(*event);
  if (kind == TimerCancel) return EFI_SUCCESS;
  const Duration delay = Delay(time, kTimerUnit);
  event->period = kind == TimerPeriodic ? std::max(delay, kTickPeriod) : Duration::zero();
  event->timer = gState.timers.emplace(Now() + std::max(delay, event->period), event);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SignalEvent(EFI_EVENT token) {
  Event* event = FindEvent(token, "SignalEvent");
  if (event == nullptr) return EFI_INVALID_PARAMETER;
  Signal(*event);
  RunNotifications();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI CloseEvent(EFI_EVENT token) {
  CheckTpl(TPL_HIGH_LEVEL - 1, "CloseEvent");
  Event* event = FindEvent(token, "CloseEvent");
  if (event == nullptr) return EFI_INVALID_PARAMETER;
  Close(*event);
  return EFI_SUCCESS;
}

// Tick, giving the time that it looked at, if it looked.
std::optional<Duration> Look() {
  if (gState.tpl == TPL_HIGH_LEVEL || gState.halted) return std::nullopt;
  const Duration now = Now();
  if (now >= gState.next_poll) {
    gState.next_poll = now + kTickPeriod;
    CheckWatchdog(now);
    const EFI_TPL interrupted = std::exchange(gState.tpl, TPL_HIGH_LEVEL);
    for (const auto& device : Devices()) device->Poll();
    gState.tpl = interrupted;
  }
  SignalExpiredTimers(now);
  RunNotifications();
  return now;
}

// A look at the clock costs more than a step of some busy code, such as a script's line, which checks a break flag
// after each. Over such steps the clock is looked at only as often as kBusyLookGap of their time, judged from the
// steps since the last look, so that a device is polled and a timer fires that much later at most; a step that took
// longer makes the next check look again.
void TickBetweenBusySteps() {
  if (gState.busy_checks_unlooked < gState.busy_checks_to_pass) {
    ++gState.busy_checks_unlooked;
    return RunNotifications();
  }
  const std::optional<Duration> now = Look();
  if (!now) return;
  const Duration step = (*now - gState.last_busy_look) / (gState.busy_checks_unlooked + 1);
  const auto steps_in_gap = static_cast<uint64_t>(kBusyLookGap / std::max(step, Duration{1}));
  gState.busy_checks_to_pass = static_cast<uint32_t>(std::min<uint64_t>(steps_in_gap, kMostBusyChecksUnlooked));
  gState.busy_checks_unlooked = 0;
  gState.last_busy_look = *now;
}

// Neither a timer nor an event that notifies: such as a break flag.
bool IsPlain(const Event& event) { return !event.timer && !event.Is(EVT_NOTIFY_WAIT | EVT_NOTIFY_SIGNAL); }

[[gnu::noinline]] EFI_STATUS EFIAPI CheckEventTicking(EFI_EVENT token) {
  CheckTpl(TPL_HIGH_LEVEL - 1, "CheckEvent");
  const Event* event = gState.events.Find(token);
  if (event != nullptr && IsPlain(*event)) {
    TickBetweenBusySteps();
  } else {
    Tick();
  }
  const EFI_STATUS status = TestEvent(token);
  // Busy code looks at plain events, such as a break flag, as it goes; only a look at the clock or a device is waiting.
  if (status == EFI_NOT_READY && (IsArmedTimer(token) || IsWaitEvent(token))) NoteEmptyPoll();
  return status;
}

// Most checks of a plain event between busy steps pass over the clock and find no notification to run. They call
// nothing, so that the service needn't save the vector registers that a callee in the host's convention may change.
EFI_STATUS EFIAPI CheckEvent(EFI_EVENT token) {
  Event* event = gState.events.Find(token);
  const bool passes_over_clock = event != nullptr && IsPlain(*event) && gState.tpl < TPL_HIGH_LEVEL &&
                                 gState.busy_checks_unlooked < gState.busy_checks_to_pass &&
                                 gState.queued_levels >> (gState.tpl + 1) == 0;
  if (!passes_over_clock) return CheckEventTicking(token);
  ++gState.busy_checks_unlooked;
  return std::exchange(event->signaled, false) ? EFI_SUCCESS : EFI_NOT_READY;
}

}  // namespace

void StartEvents(EFI_BOOT_SERVICES& services) {
  services.RaiseTPL = RaiseTpl;
  services.RestoreTPL = RestoreTpl;
  services.CreateEvent = CreateEvent;
  services.CreateEventEx = CreateEventEx;
  services.SetTimer = SetTimer;
  services.SignalEvent = SignalEvent;
  services.CloseEvent = CloseEvent;
  services.CheckEvent = CheckEvent;
}

void HaltEvents() {
  gState.halted = true;
  gState.tpl = TPL_APPLICATION;
}

void StopEvents() { gState = {}; }

EFI_TPL CurrentTpl() { return gState.tpl; }

// Out of line, or every service would pay for the report's stack frame.
[[gnu::cold, gnu::noinline]] static void ReportTpl(const char* service) {
  ReportMisuse(std::string(service) + " at task priority " + std::to_string(gState.tpl));
}

void EFIAPI CheckTpl(EFI_TPL highest, const char* service) {
  if (gState.tpl > highest) ReportTpl(service);
}

void CheckTplAfter(EFI_TPL expected, const char* callee) {
  if (gState.tpl == expected) return;
  ReportMisuse(std::string(callee) + " was called at task priority " + std::to_string(expected) + " and returned at " +
               std::to_string(gState.tpl));
  gState.tpl = expected;
}

DeferredNotifications::DeferredNotifications()
    : previous_(std::exchange(gState.tpl, std::max(gState.tpl, TPL_NOTIFY))) {}

DeferredNotifications::~DeferredNotifications() {
  gState.tpl = previous_;
  RunNotifications();
}

void Tick() { Look(); }

void TickAfterSleep() {
  gState.next_poll = {};
  gState.busy_checks_to_pass = 0;
  Tick();
}

std::optional<Duration> NextTimerDeadline() {
  if (gState.timers.empty() || gState.tpl == TPL_HIGH_LEVEL || gState.halted) return std::nullopt;
  return gState.timers.begin()->first;
}

Duration Delay(uint64_t count, Duration unit) {
  return count > static_cast<uint64_t>(kLongestDelay / unit) ? kLongestDelay : static_cast<int64_t>(count) * unit;
}

EFI_STATUS TestEvent(EFI_EVENT token) {
  Event* event = FindEvent(token, "a check");
  if (event == nullptr || event->Is(EVT_NOTIFY_SIGNAL)) return EFI_INVALID_PARAMETER;
  if (!event->signaled && event->Is(EVT_NOTIFY_WAIT)) {
    QueueNotification(*event);
    RunNotifications();
    event = gState.events.Find(token);
    if (event == nullptr) return EFI_INVALID_PARAMETER;
  }
  return std::exchange(event->signaled, false) ? EFI_SUCCESS : EFI_NOT_READY;
}

bool IsEvent(EFI_EVENT token) { return gState.events.Find(token) != nullptr; }

bool IsSignaled(EFI_EVENT token) {
  const Event* event = gState.events.Find(token);
  return event != nullptr && event->signaled;
}

bool IsArmedTimer(EFI_EVENT token) {
  const Event* event = gState.events.Find(token);
  return event != nullptr && event->timer;
}

bool IsWaitEvent(EFI_EVENT token) {
  const Event* event = gState.events.Find(token);
  return event != nullptr && event->Is(EVT_NOTIFY_WAIT);
}

void SignalGroup(const EFI_GUID& group) {
  for (Event* member : gState.groups[group]) MarkSignaled(*member);
  RunNotifications();
}

void CloseEventsCalling(const Account& image) {
  const auto calls_image = [&](const Event& event) { return image.Contains(reinterpret_cast<void*>(event.notify)); };
  for (EFI_EVENT token : gState.events.Select(calls_image)) {
    Event& event = *gState.events.Find(token);
    ReportMisuse(image.name + " is unloaded, but an event still calls " +
                 DescribeAddress(reinterpret_cast<void*>(event.notify)));
    Close(event);
  }
}

}  // namespace board

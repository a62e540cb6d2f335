/*
 * Puts the board to sleep while an image waits for events, stalls, or polls again and again
 * without result. Each way in builds a Sleep, whose Prepare gathers descriptors and the earliest
 * deadline from devices and timers, and then either skips time on a fast clock or blocks in ppoll.
 * A sleep may end early, so WaitForEvent and Stall loop: they tick and test their condition again.
 * NoteEmptyPoll counts fruitless polls, and NoteProgress sets the count back to zero.
 */
#include "board/core/idle.h"

#include <poll.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "board/core/device.h"
#include "board/core/events.h"
#include "board/core/machine.h"
#include "board/core/watchdog.h"
#include "uefi/status.h"

namespace board {
namespace {

using namespace std::chrono_literals;

constexpr unsigned kEmptyPollsBeforeIdling = 32;
// Timers and descriptors end a sleep by themselves. These bound it for whatever else an image may be polling.
constexpr Duration kSpinNap = 5ms;
constexpr Duration kLingeringNap = 20ms;
constexpr Duration kWaitEventNap = 100ms;

unsigned gEmptyPolls = 0;
// Set while the devices hear OnIdle. NoteEmptyPoll then returns at once, so a device that polls
// there can't start a nap inside the sleep being prepared.
bool gAskingDevices = false;

class Sleep final : public Idle {
 public:
  Sleep(Kind sleep_kind, bool is_timed, std::span<const EFI_EVENT> awaited = {}) {
    kind = sleep_kind;
    timed = is_timed;
    events = awaited;
  }

  void Watch(int descriptor, short poll_events) override { descriptors_.push_back({descriptor, poll_events, 0}); }
  void WakeAt(Duration deadline) override { deadline_ = std::min(deadline_.value_or(deadline), deadline); }

  // Hears the devices. False if there is no call to sleep after all.
  bool Prepare() {
    gAskingDevices = true;
    for (const auto& device : Devices()) device->OnIdle(*this);
    gAskingDevices = false;
    if (const std::optional<Duration> timer = NextTimerDeadline()) WakeAt(*timer);
    return !progressed;
  }

  void WakeForWatchdog() {
    // A deadline already past is left out, since it would cut each sleep to nothing and turn the
    // callers' loops into spinning.
    if (const std::optional<Duration> watchdog = WatchdogDeadline(); watchdog && *watchdog > Now()) WakeAt(*watchdog);
  }

  bool MaySkip() const { return HasFastClock() && !hold_clock && deadline_; }
  bool CanEnd() const { return deadline_ || !descriptors_.empty(); }

  void Skip() {
    // Input that is ready now keeps the clock where it is, so the descriptors first get a look
    // that doesn't wait.
    if (descriptors_.empty() || !AwaitDescriptors(0ns)) SkipTime(TimeLeft());
  }

  void Block() { AwaitDescriptors(deadline_ ? std::optional(TimeLeft()) : std::nullopt); }

  void Pass() {
    if (MaySkip()) {
      Skip();
    } else {
      Block();
    }
  }

 private:
  Duration TimeLeft() const { return deadline_ ? std::max(*deadline_ - Now(), 0ns) : 0ns; }

  bool AwaitDescriptors(std::optional<Duration> timeout) {
    // 1500 ms becomes 1 s and 500000000 ns. Without a timeout the limit goes unused: ppoll gets
    // null and waits for as long as it takes.
    const timespec limit{timeout.value_or(0ns) / 1s, (timeout.value_or(0ns) % 1s).count()};
    return ppoll(descriptors_.data(), descriptors_.size(), timeout ? &limit : nullptr, nullptr) > 0;
  }

  std::vector<pollfd> descriptors_;
  std::optional<Duration> deadline_;
};

void SleepOn(std::span<const EFI_EVENT> events) {
  Sleep sleep(Idle::Kind::kWait, std::ranges::any_of(events, IsArmedTimer), events);
  if (!sleep.Prepare()) return;
  sleep.WakeForWatchdog();

  // A wait for input with no time limit isn't waiting on time, whatever timers run in the background.
  const bool polls = std::ranges::any_of(events, IsWaitEvent);
  if (sleep.MaySkip() && (sleep.timed || !polls)) return sleep.Skip();
  if (polls) sleep.WakeAt(Now() + kWaitEventNap);
  if (!sleep.CanEnd()) Crash(DescribeAddress(CallingAddress()) + " waits for an event that nothing can signal");
  sleep.Block();
}

EFI_STATUS EFIAPI WaitForEvent(UINTN count, const EFI_EVENT* events, UINTN* index) {
  if (count == 0 || events == nullptr || index == nullptr) return EFI_INVALID_PARAMETER;
  CheckTpl(TPL_APPLICATION, "WaitForEvent");
  if (CurrentTpl() != TPL_APPLICATION) return EFI_UNSUPPORTED;

  for (Tick();; TickAfterSleep()) {
    for (UINTN i = 0; i < count; ++i) {
      NoteProgress();  // What the events' functions poll here is no spinning.
      const EFI_STATUS status = TestEvent(events[i]);
      // An error ends the wait too, and index then names the event that gave it.
      if (status == EFI_NOT_READY) continue;
      *index = i;
      return status;
    }
    // The function of one event may have signalled an earlier one.
    if (std::none_of(events, events + count, IsSignaled)) SleepOn({events, count});
  }
}

EFI_STATUS EFIAPI Stall(UINTN microseconds) {
  const Duration start = Now();
  const Duration end = start + Delay(microseconds, 1us);
  do {
    Sleep sleep(Idle::Kind::kStall, true);
    if (sleep.Prepare()) {
      sleep.WakeForWatchdog();
      // With linger, a 1 ms stall may sleep until 20 ms after its start, while a 50 ms one still
      // ends at 50 ms.
      sleep.WakeAt(sleep.linger ? std::max(end, start + kLingeringNap) : end);
      sleep.Pass();
    }
    NoteProgress();
    TickAfterSleep();
  } while (Now() < end);
  return EFI_SUCCESS;
}

void Nap() {
  Sleep sleep(Idle::Kind::kSpin, false);
  if (!sleep.Prepare()) return;
  // Also gives a fast clock that lacked a deadline one to skip to, as Pass asks MaySkip again.
  if (!sleep.MaySkip()) sleep.WakeAt(Now() + (sleep.linger ? kLingeringNap : kSpinNap));
  sleep.Pass();
}

}  // namespace

void StartIdling(EFI_BOOT_SERVICES& services) {
  gEmptyPolls = 0;
  gAskingDevices = false;
  services.WaitForEvent = WaitForEvent;
  services.Stall = Stall;
}

void NoteEmptyPoll() {
  if (gAskingDevices || CurrentTpl() == TPL_HIGH_LEVEL) return;
  // The first 31 empty polls in a row only tick; the 32nd naps.
  if (++gEmptyPolls < kEmptyPollsBeforeIdling) return Tick();
  gEmptyPolls = 0;
  Nap();
  TickAfterSleep();
}

void EFIAPI NoteProgress() { gEmptyPolls = 0; }

}  // namespace board

// The board's time: the host's monotonic clock, plus whatever the fast clock has skipped.
#pragma once

#include <chrono>

namespace board {

using Duration = std::chrono::nanoseconds;

// The time since the process started. It never goes back, not even at a reset.
Duration Now();

// How far the board's time is ahead of the host's. A calendar clock adds this to the host's date.
Duration SkippedTime();

// Moves the board's time on at once. Timers that fall due fire at the next boot service that looks at the clock.
void SkipTime(Duration amount);

// With the fast clock, a wait that only time can end skips to its deadline.
void SetFastClock(bool enabled);
bool HasFastClock();

}  // namespace board

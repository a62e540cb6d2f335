/*
 * Time is the steady clock since the first call of Now, plus the sum of all skips, so a skip needs
 * no waiting.
 */
#include "board/core/clock.h"

namespace board {
namespace {

Duration gSkipped{};
bool gFast = false;

}  // namespace

Duration Now() {
  static const auto start = std::chrono::steady_clock::now();
  return std::chrono::steady_clock::now() - start + gSkipped;
}

Duration SkippedTime() { return gSkipped; }
void SkipTime(Duration amount) { gSkipped += amount; }

void SetFastClock(bool enabled) { gFast = enabled; }
bool HasFastClock() { return gFast; }

}  // namespace board

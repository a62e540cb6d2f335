#include "board/core/clock.h"

namespace board {
namespace {

Duration skipped{};
bool fast = false;

}  // namespace

Duration Now() {
  static const auto start = std::chrono::steady_clock::now();
  return std::chrono::steady_clock::now() - start + skipped;
}

Duration SkippedTime() { return skipped; }
void SkipTime(Duration amount) { skipped += amount; }

void SetFastClock(bool enabled) { fast = enabled; }
bool HasFastClock() { return fast; }

}  // namespace board

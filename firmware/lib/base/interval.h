// A length of time, held in the 100 ns units that the firmware's timers count. A count of another unit becomes one only
// through the functions below, and leaves one only by a name that says its unit, so the compiler sees a mix-up.
#pragma once

#include <compare>

#include "uefi/base.h"

class Interval {
 public:
  static constexpr UINT64 kTimerUnitsPerMicrosecond = 10;

  // None at all.
  constexpr Interval() = default;
  // As the firmware's interfaces carry one.
  static constexpr Interval FromTimerUnits(UINT64 count) { return Interval(count); }

  constexpr UINT64 TimerUnits() const { return units_; }
  // Rounded up, so that a stall is never shorter than asked.
  constexpr UINT64 WholeMicroseconds() const {
    return units_ / kTimerUnitsPerMicrosecond + (units_ % kTimerUnitsPerMicrosecond != 0);
  }

  friend constexpr auto operator<=>(Interval, Interval) = default;
  constexpr Interval& operator+=(Interval other) {
    units_ += other.units_;
    return *this;
  }
  friend constexpr Interval operator+(Interval first, Interval second) { return first += second; }

 private:
  constexpr explicit Interval(UINT64 count) : units_(count) {}

  UINT64 units_ = 0;
};

constexpr Interval Microseconds(UINT64 count) {
  return Interval::FromTimerUnits(count * Interval::kTimerUnitsPerMicrosecond);
}
constexpr Interval Milliseconds(UINT64 count) { return Microseconds(count * 1000); }
constexpr Interval Seconds(UINT64 count) { return Milliseconds(count * 1000); }

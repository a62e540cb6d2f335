/*
 * Converts between instants and the firmware's date fields, and serves a clock that is stored as a
 * distance from the host's time. SetTime keeps the difference between the given time and the unset
 * clock, and GetTime adds it back, so the clock runs on with nothing to tick. Zone and daylight
 * flags are handed back as they were set and take no part in the arithmetic. The services are
 * static and reach the device through `powered_`, which PowerOn sets.
 */
#include "board/core/calendar.h"

#include <cstdlib>

#include "lib/base/tables.h"

namespace board {
namespace {

namespace chrono = std::chrono;

constexpr UINT16 kFirstYear = 1900;
constexpr UINT16 kLastYear = 9999;
constexpr int kLargestZone = 1440;
// EFI states accuracy in millionths of a part per million.
constexpr UINT32 kFiftyPartsPerMillion = 50'000'000;

Instant UnsetClock() { return chrono::floor<chrono::microseconds>(chrono::system_clock::now() + SkippedTime()); }

bool HasValidTimeOfDay(const EFI_TIME& time) {
  return chrono::hours(time.Hour) < chrono::days(1) && chrono::minutes(time.Minute) < chrono::hours(1) &&
         chrono::seconds(time.Second) < chrono::minutes(1) && chrono::nanoseconds(time.Nanosecond) < chrono::seconds(1);
}

bool HasValidZone(const EFI_TIME& time) {
  // The unspecified zone is 2047, beyond the largest offset, and so needs its own test.
  return (time.TimeZone == EFI_UNSPECIFIED_TIMEZONE || std::abs(time.TimeZone) <= kLargestZone) &&
         (time.Daylight & ~(EFI_TIME_ADJUST_DAYLIGHT | EFI_TIME_IN_DAYLIGHT)) == 0;
}

}  // namespace

EFI_TIME ToEfiTime(Instant instant) {
  // Rounding down matters before 1970: one second before the epoch must become 23:59:59 of the day
  // before, not a negative time of day.
  const auto midnight = chrono::floor<chrono::days>(instant);
  const chrono::year_month_day date(midnight);
  const chrono::hh_mm_ss time_of_day(instant - midnight);
  EFI_TIME time{};
  time.Year = static_cast<UINT16>(static_cast<int>(date.year()));
  time.Month = static_cast<UINT8>(static_cast<unsigned>(date.month()));
  time.Day = static_cast<UINT8>(static_cast<unsigned>(date.day()));
  time.Hour = static_cast<UINT8>(time_of_day.hours().count());
  time.Minute = static_cast<UINT8>(time_of_day.minutes().count());
  time.Second = static_cast<UINT8>(time_of_day.seconds().count());
  time.TimeZone = EFI_UNSPECIFIED_TIMEZONE;
  return time;
}

std::optional<Instant> FromEfiTime(const EFI_TIME& time) {
  const chrono::year_month_day date{chrono::year(time.Year), chrono::month(time.Month), chrono::day(time.Day)};
  // This has to precede the conversion to days, which would quietly carry 29 February 2100 over
  // into March.
  if (time.Year < kFirstYear || time.Year > kLastYear || !date.ok()) return std::nullopt;
  if (!HasValidTimeOfDay(time) || !HasValidZone(time)) return std::nullopt;
  return chrono::sys_days(date) + chrono::hours(time.Hour) + chrono::minutes(time.Minute) +
         chrono::seconds(time.Second);
}

void RealTimeClock::PowerOn() {
  powered_ = this;
  // `ahead_` and the zone are not touched here, which is how a setting outlasts a reset.
  gRT->GetTime = GetTime;
  gRT->SetTime = SetTime;
}

EFI_STATUS EFIAPI RealTimeClock::GetTime(EFI_TIME* time, EFI_TIME_CAPABILITIES* capabilities) {
  if (time == nullptr) return EFI_INVALID_PARAMETER;
  *time = ToEfiTime(UnsetClock() + powered_->ahead_);
  time->TimeZone = powered_->time_zone_;
  time->Daylight = powered_->daylight_;
  if (capabilities != nullptr) *capabilities = {.Resolution = 1, .Accuracy = kFiftyPartsPerMillion, .SetsToZero = true};
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI RealTimeClock::SetTime(const EFI_TIME* time) {
  const std::optional<Instant> instant = time != nullptr ? FromEfiTime(*time) : std::nullopt;
  if (!instant) return EFI_INVALID_PARAMETER;
  // Negative if the clock is set back. Nothing is stored until the whole time has proved valid.
  powered_->ahead_ = *instant - UnsetClock();
  powered_->time_zone_ = time->TimeZone;
  powered_->daylight_ = time->Daylight;
  return EFI_SUCCESS;
}

}  // namespace board

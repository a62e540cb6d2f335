// Dates as the firmware writes them, and the real-time clock.
#pragma once

#include <chrono>
#include <optional>

#include "board/core/device.h"
#include "uefi/time.h"

namespace board {

// In nanoseconds it would not reach the year 9999.
using Instant = std::chrono::sys_time<std::chrono::microseconds>;

// The date and time of `instant` in UTC, to the second, marked as having no zone.
EFI_TIME ToEfiTime(Instant instant);

// Reads the date and time as UTC, whatever the zone. Empty if any field is out of range.
std::optional<Instant> FromEfiTime(const EFI_TIME& time);

// Serves GetTime and SetTime. It starts at the host's UTC; a setting lasts over resets and never touches the host.
class RealTimeClock final : public Device {
 public:
  void PowerOn() override;

 private:
  static EFI_STATUS EFIAPI GetTime(EFI_TIME* time, EFI_TIME_CAPABILITIES* capabilities);
  static EFI_STATUS EFIAPI SetTime(const EFI_TIME* time);

  static inline RealTimeClock* powered_ = nullptr;

  std::chrono::microseconds ahead_{};
  INT16 time_zone_ = EFI_UNSPECIFIED_TIMEZONE;
  UINT8 daylight_ = 0;
};

}  // namespace board

/*
 * Sets the clock, offers it invalid times, lets an hour pass and resets the machine, then checks
 * that the first setting ran on.
 */
#include "board/core/calendar.h"

#include <gtest/gtest.h>

#include "board/core/machine.h"
#include "lib/base/tables.h"
#include "tests/support/firmware.h"

namespace board {
namespace {

TEST(RealTimeClock, RunsOnFromAValidSettingAndOverAReset) {
  RestartFirmware();
  AddDevice<RealTimeClock>();
  // 2400 is a leap year, so an hour after 23:30 on 28 February it is 00:30 on the 29th. The year
  // also lies beyond what 64-bit nanoseconds since 1970 can reach.
  const EFI_TIME set{.Year = 2400,
                     .Month = 2,
                     .Day = 28,
                     .Hour = 23,
                     .Minute = 30,
                     .TimeZone = -480,
                     .Daylight = EFI_TIME_IN_DAYLIGHT};
  ASSERT_EQ(gRT->SetTime(&set), EFI_SUCCESS);

  // One field is wrong in each entry; 2100, for one, is no leap year.
  const EFI_TIME invalid[] = {
      {.Year = 1899, .Month = 1, .Day = 1},
      {.Year = 2100, .Month = 2, .Day = 29},
      {.Year = 2000, .Month = 13, .Day = 1},
      {.Year = 2000, .Month = 1, .Day = 0},
      {.Year = 2000, .Month = 1, .Day = 1, .Hour = 24},
      {.Year = 2000, .Month = 1, .Day = 1, .Second = 60},
      {.Year = 2000, .Month = 1, .Day = 1, .TimeZone = 1441},
      {.Year = 2000, .Month = 1, .Day = 1, .Daylight = 4},
  };
  for (const EFI_TIME& time : invalid) EXPECT_EQ(gRT->SetTime(&time), EFI_INVALID_PARAMETER) << &time - invalid;

  gBS->Stall(3600'000'000);
  PowerOff();
  PowerOn();
  EFI_TIME now{};
  ASSERT_EQ(gRT->GetTime(&now, nullptr), EFI_SUCCESS);
  // Seconds are left out, as the host's clock runs on during the test.
  EXPECT_EQ(std::tuple(now.Year, now.Month, now.Day, now.Hour, now.Minute, now.TimeZone, now.Daylight),
            std::tuple(2400, 2, 29, 0, 30, -480, EFI_TIME_IN_DAYLIGHT));
  RestartFirmware();
}

}  // namespace
}  // namespace board

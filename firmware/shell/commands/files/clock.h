// What date, time and timezone share.
#pragma once

#include <array>

#include "lib/shell/command.h"
#include "shell/core/state/build_settings.h"
#include "uefi/time.h"

namespace shell::level2 {

inline constexpr bool kCanSetClock = PcdShellSupportLevel > 2;

// A failure has been announced.
Result<EFI_TIME> ReadClock(Invocation& call);
// Whatever goes wrong is the fault of the word that was typed.
Result<void> SetClock(Invocation& call, Result<EFI_TIME> time, TextView word);

// Two or three decimal numbers between separators, at least `least` of them; those not given are 0.
Result<std::array<UINT16, 3>> ParseClockFields(TextView text, CHAR16 separator, size_t least, size_t most);
// A field of one byte.
Result<UINT8> Narrow(UINT16 field);

// "_local", or any start of it.
bool NamesLocalTime(TextView word);

// A stored zone as it is shown. The clock holds the minutes from local time to UTC, so the sign is the other one.
struct ZoneOffset {
  explicit ZoneOffset(INT16 zone) : sign(zone > 0 ? u"-" : u"+"), hours(Size(zone) / 60), minutes(Size(zone) % 60) {}
  static int Size(INT16 zone) { return zone < 0 ? -zone : zone; }

  const CHAR16* sign;
  int hours;
  int minutes;
};

}  // namespace shell::level2

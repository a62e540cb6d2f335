// date: shows or sets the clock's date.

#include "shell/commands/files/clock.h"
#include "shell/commands/files/messages.h"

namespace shell::level2 {
namespace {

constexpr SHELL_OPTION_ROW kOptions[] = {{u"-sfo"}};

Result<EFI_TIME> DateSetFromText(EFI_TIME time, TextView text) {
  constexpr UINT16 kFirstYear = 98;
  const auto [month, day, year] = TRY(ParseClockFields(text, u'/', 3, 3));
  time.Month = TRY(Narrow(month));
  time.Day = TRY(Narrow(day));
  time.Year = year > 99 ? year : year + (year >= kFirstYear ? 1900 : 2000);
  return time;
}

Result<void> DateCommandMain(Invocation& call) {
  const EFI_TIME now = TRY(ReadClock(call));
  if (!call.Arguments().empty()) return SetClock(call, DateSetFromText(now, call.Argument(0)), call.Argument(0));
  if (call.Has(u"-sfo")) {
    call.Print(msg::kSfoHeader, call.Name());
    call.Print(msg::kDateRecord, now.Day, now.Month, now.Year);
  } else {
    call.Print(msg::kDate, now.Month, now.Day, now.Year);
  }
  return {};
}

}  // namespace

extern constexpr Command kDate = {
    .name = u"date",
    .run = DateCommandMain,
    .help = msg::kDateHelp,
    .options = kOptions,
    .arguments = AtMost(kCanSetClock ? 1 : 0),
};

}  // namespace shell::level2

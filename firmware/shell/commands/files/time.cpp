// time: shows or sets the clock's time of day, its zone and its daylight-saving flags.

#include "lib/shell/numbers.h"
#include "shell/commands/files/clock.h"
#include "shell/commands/files/messages.h"

namespace shell::level2 {
namespace {

constexpr SHELL_OPTION_ROW kOptions[] = {{u"-d", OptionValue}, {u"-tz", OptionValue}};

void ShowTime(Invocation& call, const EFI_TIME& now) {
  const ZoneOffset zone(now.TimeZone);
  call.Print(now.TimeZone == EFI_UNSPECIFIED_TIMEZONE ? msg::kLocalTime : msg::kZonedTime, now.Hour, now.Minute,
             now.Second, zone.sign, zone.hours, zone.minutes);
}

void ShowDaylight(Invocation& call, UINT8 daylight) {
  constexpr EFI_STRING_ID kTexts[] = {msg::kDstNotAffected, msg::kDstAffected, msg::kDstAdjusted,
                                      msg::kDstAffectedAndAdjusted};
  if (daylight < std::size(kTexts)) {
    call.Print(kTexts[daylight]);
  } else {
    call.Complain(msg::kIncorrectValue, u"gRT->GetTime", u"TheTime.Daylight", daylight);
  }
}

// Minutes east of UTC are typed.
Result<INT16> ParseZone(TextView word) {
  constexpr INT64 kMinutesOfDay = 1440;
  if (NamesLocalTime(word)) return EFI_UNSPECIFIED_TIMEZONE;
  const INT64 minutes = TRY(ShellLibTextToInt64(Mid(word, word.starts_with(u'+') ? 1 : 0)));
  if (minutes == EFI_UNSPECIFIED_TIMEZONE) return EFI_UNSPECIFIED_TIMEZONE;
  if (minutes < -kMinutesOfDay || minutes > kMinutesOfDay) return Error(EFI_INVALID_PARAMETER);
  return -minutes;
}

// Time cannot be adjusted for daylight saving without being affected by it.
Result<UINT8> ParseDaylight(TextView word) {
  const UINTN flags = TRY(ShellLibTextToUintn(word));
  if (flags > (EFI_TIME_ADJUST_DAYLIGHT | EFI_TIME_IN_DAYLIGHT) || flags == EFI_TIME_IN_DAYLIGHT)
    return Error(EFI_INVALID_PARAMETER);
  return flags;
}

template <typename Field>
Result<void> ApplyOption(Invocation& call, TextView option, Result<Field> (*parse)(TextView), Field& field) {
  const std::optional<TextView> word = TRY(call.CheckedValue(option));
  if (!word) return {};
  const Result<Field> value = parse(*word);
  if (!value) return call.Fail(SHELL_INVALID_PARAMETER, msg::kBadValue, *word, option);
  field = *value;
  return {};
}

Result<EFI_TIME> TimeSetFromText(EFI_TIME time, TextView text) {
  const auto [hour, minute, second] = TRY(ParseClockFields(text, u':', 2, 3));
  time.Hour = TRY(Narrow(hour));
  time.Minute = TRY(Narrow(minute));
  time.Second = TRY(Narrow(second));
  return time;
}

Result<void> TimeCommandMain(Invocation& call) {
  EFI_TIME now = TRY(ReadClock(call));
  if (call.Has(u"-d") && !call.Value(u"-d")) {
    ShowTime(call, now);
    ShowDaylight(call, now.Daylight);
    return {};
  }
  if (call.Arguments().empty() && !call.Has(u"-d") && !call.Has(u"-tz")) {
    ShowTime(call, now);
    return ShellLibPrint(u"\r\n");
  }
  if (!kCanSetClock) return call.TooManyArguments();
  TRY(ApplyOption(call, u"-tz", ParseZone, now.TimeZone));
  TRY(ApplyOption(call, u"-d", ParseDaylight, now.Daylight));
  return SetClock(call, call.Arguments().empty() ? now : TimeSetFromText(now, call.Argument(0)), call.Argument(0));
}

}  // namespace

extern constexpr Command kTime = {
    .name = u"time",
    .run = TimeCommandMain,
    .help = msg::kTimeHelp,
    .options = OptionTable(kOptions).first(kCanSetClock ? 2 : 1),
    .arguments = AtMost(1),
    .syntax = CommandSyntax::kOptionsAndNumbers,
};

}  // namespace shell::level2

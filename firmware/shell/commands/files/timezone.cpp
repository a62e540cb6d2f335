// timezone: shows, lists or sets the clock's zone.

#include "lib/base/text.h"
#include "shell/commands/files/clock.h"
#include "shell/commands/files/messages.h"

namespace shell::level2 {
namespace {

constexpr SHELL_OPTION_ROW kOptions[] = {{u"-l"}, {u"-f"}, {u"-s", OptionTimeValue}};

struct Zone {
  INT16 stored;
  EFI_STRING_ID text;
};
constexpr Zone kTimeZoneTable[] = {
    {720, msg::kZoneWest1200},  {660, msg::kZoneWest1100},  {600, msg::kZoneWest1000},
    {540, msg::kZoneWest0900},  {480, msg::kZoneWest0800},  {420, msg::kZoneWest0700},
    {360, msg::kZoneWest0600},  {300, msg::kZoneWest0500},  {270, msg::kZoneWest0430},
    {240, msg::kZoneWest0400},  {210, msg::kZoneWest0330},  {180, msg::kZoneWest0300},
    {120, msg::kZoneWest0200},  {60, msg::kZoneWest0100},   {0, msg::kZoneUtc},
    {-60, msg::kZoneEast0100},  {-120, msg::kZoneEast0200}, {-180, msg::kZoneEast0300},
    {-210, msg::kZoneEast0330}, {-240, msg::kZoneEast0400}, {-270, msg::kZoneEast0430},
    {-300, msg::kZoneEast0500}, {-330, msg::kZoneEast0530}, {-345, msg::kZoneEast0545},
    {-360, msg::kZoneEast0600}, {-390, msg::kZoneEast0630}, {-420, msg::kZoneEast0700},
    {-480, msg::kZoneEast0800}, {-540, msg::kZoneEast0900}, {-570, msg::kZoneEast0930},
    {-600, msg::kZoneEast1000}, {-660, msg::kZoneEast1100}, {-720, msg::kZoneEast1200},
    {-780, msg::kZoneEast1300}, {-840, msg::kZoneEast1400}, {EFI_UNSPECIFIED_TIMEZONE, msg::kZoneLocal},
};

const Zone* FindZone(int stored) {
  for (const Zone& zone : kTimeZoneTable) {
    if (zone.stored == stored) return &zone;
  }
  return nullptr;
}

Result<EFI_TIME> TimeZoneSetFromText(EFI_TIME time, TextView text) {
  time.TimeZone = EFI_UNSPECIFIED_TIMEZONE;
  if (NamesLocalTime(text)) return time;
  const bool is_west = text.starts_with(u'-');
  if (!text.contains(u':')) return Error(EFI_INVALID_PARAMETER);
  const auto [hours, minutes, unused] = TRY(ParseClockFields(Mid(text, is_west ? 1 : 0), u':', 1, 2));
  const Zone* zone = FindZone((hours * 60 + minutes) * (is_west ? 1 : -1));
  if (zone == nullptr || zone->stored == EFI_UNSPECIFIED_TIMEZONE) return Error(EFI_INVALID_PARAMETER);
  time.TimeZone = zone->stored;
  return time;
}

void ShowZone(Invocation& call, INT16 stored, bool in_full) {
  const Zone* zone = FindZone(stored);
  if (in_full && zone != nullptr) {
    call.Print(zone->text);
    return;
  }
  const ZoneOffset offset(stored);
  call.Print(stored == EFI_UNSPECIFIED_TIMEZONE ? msg::kZoneNone : msg::kZoneOffset, offset.sign, offset.hours,
             offset.minutes);
  if (in_full) call.Print(msg::kZoneUnknown);
}

Result<void> TimeZoneCommandMain(Invocation& call) {
  if (call.Has(u"-s") && (call.Has(u"-l") || call.Has(u"-f"))) return call.InvalidArgument(u"-l or -f");
  if (const std::optional<TextView> text = TRY(call.CheckedValue(u"-s"))) {
    return SetClock(call, TimeZoneSetFromText(TRY(ReadClock(call)), *text), *text);
  }
  if (call.Has(u"-l")) {
    for (const Zone& zone : kTimeZoneTable) call.Print(zone.text);
  } else {
    ShowZone(call, TRY(ReadClock(call)).TimeZone, call.Has(u"-f"));
  }
  return {};
}

}  // namespace

extern constexpr Command kTimeZone = {
    .name = u"timezone",
    .run = TimeZoneCommandMain,
    .help = msg::kTimezoneHelp,
    .options = OptionTable(kOptions).first(kCanSetClock ? 3 : 2),
    .arguments = Exactly(0),
    .syntax = kCanSetClock ? CommandSyntax::kOptionsAndNumbers : CommandSyntax::kOptions,
};

}  // namespace shell::level2

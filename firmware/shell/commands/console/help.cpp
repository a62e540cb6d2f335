// help: lists the commands, or shows the help pages of some.

#include "lib/base/sort.h"
#include "lib/base/text.h"
#include "lib/hii/strings.h"
#include "lib/services/collation.h"
#include "lib/services/protocol.h"
#include "shell/commands/console/messages.h"
#include "shell/core/protocol/aliases.h"
#include "shell/core/state/commands.h"

namespace shell::level3 {
namespace {

constexpr SHELL_OPTION_ROW kOptions[] = {{u"-usage"}, {u"-section", OptionMaxValue}, {u"-verbose"}, {u"-v"}};

// Registered and dynamic, in alphabetical order.
Result<Vector<const CHAR16*>> CommandNames() {
  Vector<const CHAR16*> names;
  for (const SHELL_COMMAND_RECORD& record : ShellCommandList()) TRY(names.Append(record.command->name.data()));
  for (EFI_HANDLE handle : TRY(HandlesWith(EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL_GUID))) {
    const CHAR16* name = TRY(HandleProtocol<EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL>(handle))->CommandName;
    if (!ViewOf(name).empty()) TRY(names.Append(name));
  }
  Sort(names, [](const CHAR16* first, const CHAR16* second) { return CompareStringsNoCase(first, second) < 0; });
  return names;
}

// Whether there was anything to show.
bool ShowPage(Invocation& call, TextView name, TextView sections, bool is_listing) {
  const Result<void> shown = ShellLibPrintHelp(name, sections, is_listing);
  if (!shown) call.Print(shown.Status() == EFI_DEVICE_ERROR ? msg::kHelpMalformed : msg::kHelpNotFound, name);
  return shown.Ok();
}

// A name that is no command's may be that of a program with a help page of its own.
Result<void> ShowPages(Invocation& call, TextView pattern, TextView sections, bool is_listing) {
  const Result<TextVariable> alias = ShellAliasRead(pattern);
  bool has_match = false;
  bool has_shown = false;
  for (const CHAR16* name : TRY(CommandNames())) {
    if (!CheckBreak()) break;
    if (!MatchesPattern(name, pattern.data()) && !(alias && MatchesPattern(name, alias->text.CStr()))) continue;
    has_match = true;
    has_shown |= ShowPage(call, name, sections, is_listing);
  }
  if (!has_match) has_shown = ShowPage(call, pattern, sections, false);
  if (pattern == u"*") call.Print(msg::kHelpUsage);
  return has_shown ? EFI_SUCCESS : EFI_NOT_FOUND;
}

Result<void> HelpCommandMain(Invocation& call) {
  const bool is_verbose = call.Has(u"-verbose") || call.Has(u"-v");
  if (call.Has(u"-usage") && call.Has(u"-section") && is_verbose) {
    return call.Fail(SHELL_INVALID_PARAMETER, msg::kParametersConflict);
  }
  if (call.Arguments().empty() && !call.Has(u"-?")) return ShowPages(call, u"*", u"NAME", true);

  const TextView target = call.Arguments().empty() ? u"help" : call.Argument(0);
  if (EqualsNoCase(target, u"special")) {
    call.Print(msg::kSpecialHeading);
    return ShellLibPrint(u"%s", TRY(HiiStringGet(call.Text(msg::kSpecialTable).handle, msg::kSpecialTable)));
  }
  TextView sections = is_verbose ? u"" : u"NAME,SYNOPSIS,OPTIONS,DESCRIPTION,EXAMPLES";
  if (call.Has(u"-usage")) sections = u"NAME,SYNOPSIS";
  if (call.Has(u"-section")) sections = call.Value(u"-section").value_or(u"");
  return ShowPages(call, target, sections, false);
}

}  // namespace

extern constexpr Command kHelp = {
    .name = u"help", .run = HelpCommandMain, .help = msg::kHelpHelp, .options = kOptions, .arguments = AtMost(1)};

}  // namespace shell::level3

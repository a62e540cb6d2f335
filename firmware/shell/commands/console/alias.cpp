// alias: shows, defines and deletes other names for commands.

#include "lib/base/text.h"
#include "lib/services/variable.h"
#include "lib/shell/command.h"
#include "shell/commands/console/messages.h"
#include "shell/core/protocol/aliases.h"
#include "shell/core/state/commands.h"

namespace shell::level3 {
namespace {

constexpr SHELL_OPTION_ROW kOptions[] = {{u"-v"}, {u"-d"}};

Result<void> Show(Invocation& call, TextView name) {
  const TextVariable alias = TRY(ShellAliasRead(name));
  // The built-in aliases are volatile too, but every start defines them again.
  const bool is_volatile = (alias.attributes & EFI_VARIABLE_NON_VOLATILE) == 0 && !ShellCommandIsAlias(name);
  call.Print(msg::kAliasLine, is_volatile ? u'*' : u' ', name, alias.text);
  return {};
}

Result<void> AliasPrintAll(Invocation& call) {
  for (const VariableName& variable : TRY(ListVariables())) {
    if (variable.vendor == SHELL_ALIAS_VENDOR_GUID) Ignore(Show(call, variable.name));
  }
  return {};
}

Result<void> Report(Invocation& call, Result<void> change) {
  if (change) return {};
  if (change.Status() == EFI_ACCESS_DENIED) return call.Fail(SHELL_ACCESS_DENIED, msg::kAccessDenied);
  return call.Fail(SHELL_DEVICE_ERROR, msg::kStatus, change.Status());
}

Result<void> AliasCommandMain(Invocation& call) {
  if (call.Arguments().empty()) return AliasPrintAll(call);
  const TextView name = call.Argument(0);
  if (call.Has(u"-d")) {
    const Result<void> deleted = ShellAliasDelete(name);
    return deleted.Status() == EFI_NOT_FOUND ? Result<void>() : Report(call, deleted);
  }
  if (call.Arguments().size() > 2) return call.TooManyArguments();
  if (call.Arguments().size() == 1) return Show(call, name) ? Result<void>() : call.InvalidArgument(name);

  TextView command = call.Argument(1);
  if (command.starts_with(u'"') && command.ends_with(u'"')) command = Mid(Left(command, command.size() - 1), 1);
  return Report(call, ShellAliasDefine(command, name, /*may_replace=*/false, call.Has(u"-v")));
}

}  // namespace

extern constexpr Command kAlias = {
    .name = u"alias", .run = AliasCommandMain, .help = msg::kAliasHelp, .options = kOptions};

}  // namespace shell::level3

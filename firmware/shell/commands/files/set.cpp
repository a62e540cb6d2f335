// set: shows, sets and deletes the shell's variables.
#include "lib/base/text.h"
#include "lib/shell/command.h"
#include "shell/commands/files/messages.h"

namespace shell::level2 {
namespace {

constexpr SHELL_OPTION_ROW kOptions[] = {{u"-d", OptionValue}, {u"-v"}};

void SetPrintAllVariables(Invocation& call) {
  // Terminated names, up to an empty one.
  for (TextView name = ViewOf(gShellLibProtocol->GetEnv(nullptr)); !name.empty();
       name = name.data() + name.size() + 1) {
    if (const std::optional<TextView> value = ShellLibGetEnv(name)) call.Print(msg::kSetVariable, name, *value);
  }
}

void PrintVariable(Invocation& call, TextView name) {
  if (const std::optional<TextView> value = ShellLibGetEnv(name)) {
    call.Print(msg::kSetVariable, name, *value);
  } else {
    call.Complain(msg::kSetNotDefined, name);
  }
}

Result<void> DeleteVariable(Invocation& call) {
  if (!call.Arguments().empty()) return call.TooManyArguments();
  const TextView name = TRY(call.CheckedValue(u"-d")).value_or(u"");
  if (!ShellLibSetEnv(name, u"", call.Has(u"-v"))) return call.Fail(SHELL_DEVICE_ERROR, msg::kSetNotDeleted, name);
  return {};
}

Result<void> SetCommandMain(Invocation& call) {
  if (call.Has(u"-d")) return DeleteVariable(call);
  // The arguments are terminated, as the parsed words always are.
  const TextView name = call.Argument(0);
  if (call.Arguments().empty()) {
    SetPrintAllVariables(call);
  } else if (call.Arguments().size() == 1) {
    PrintVariable(call, name);
  } else if (const Result<void> stored =
                 ShellLibSetEnvTerminated(name.data(), call.Argument(1).data(), call.Has(u"-v"));
             !stored) {
    return call.Fail(stored.Status(), msg::kSetFailed, name);
  }
  return {};
}

// "-v name value" or "name value", the most common lines of a script, as SetCommandMain stores them.
Result<bool> SetPlainWords(Invocation& call, std::span<const TextView> words) {
  const bool is_volatile = words.size() == 3 && EqualsNoCase(words[0], u"-v");
  if (words.size() != (is_volatile ? 3 : 2)) return false;
  const TextView name = words[words.size() - 2];
  const TextView value = words.back();
  if (!ShellLibIsPositionalWord(kOptions, name) || !ShellLibIsPositionalWord(kOptions, value)) return false;
  if (const Result<void> stored = ShellLibSetEnvTerminated(name.data(), value.data(), is_volatile); !stored) {
    return call.Fail(stored.Status(), msg::kSetFailed, name);
  }
  return true;
}

}  // namespace

extern constexpr Command kSet = {
    .name = u"set",
    .run = SetCommandMain,
    .help = msg::kSetHelp,
    .options = kOptions,
    .arguments = AtMost(2),
    .affects_last_error = false,
    .run_plain = SetPlainWords,
};

}  // namespace shell::level2

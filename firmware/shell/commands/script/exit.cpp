// exit: ends the shell, or only the running script.
#include "shell/commands/script/level1.h"
#include "shell/commands/script/messages.h"
#include "shell/core/state/script_stack.h"

namespace shell::level1 {
namespace {

constexpr SHELL_OPTION_ROW kOptions[] = {{u"/b"}};

Result<void> ExitCommandMain(Invocation& call) {
  const UINT64 code = call.Arguments().empty() ? 0 : TRY(call.Number(call.Argument(0)));
  ShellCommandRequestExit(/*script_only=*/IsScriptRunning() && call.Has(u"/b"), code);
  return {};
}

}  // namespace

extern constexpr Command kExit = {
    .name = u"exit",
    .run = ExitCommandMain,
    .help = Level1Help(msg::kExitHelp),
    .options = kOptions,
};

}  // namespace shell::level1

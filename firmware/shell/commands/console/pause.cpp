// pause: holds a script until a key is pressed.

#include "lib/shell/command.h"
#include "shell/commands/console/messages.h"
#include "shell/core/state/script_stack.h"

namespace shell::level3 {
namespace {

constexpr SHELL_OPTION_ROW kOptions[] = {{u"-q"}};

Result<void> PauseCommandMain(Invocation& call) {
  const Result<SHELL_PROMPT_ANSWER> answer =
      call.Has(u"-q") ? ShellLibPromptUser(PromptQuitContinue) : call.Ask(PromptQuitContinue, msg::kPausePrompt);
  if (answer && *answer != PromptAnswerQuit) return {};
  ShellCommandRequestExit(/*script_only=*/true, 0);
  return EFI_ABORTED;
}

}  // namespace

extern constexpr Command kPause = {
    .name = u"pause",
    .run = PauseCommandMain,
    .help = msg::kPauseHelp,
    .options = kOptions,
    .arguments = Exactly(0),
    .script_only = u"pause",
};

}  // namespace shell::level3

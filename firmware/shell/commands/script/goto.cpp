// goto: goes on at a label of the running script.

#include "shell/commands/script/flow.h"
#include "shell/commands/script/level1.h"
#include "shell/commands/script/messages.h"

namespace shell::level1 {
namespace {

Result<void> GotoCommandMain(Invocation& call) {
  SHELL_SCRIPT_RECORD& script = *ShellCommandCurrentScript();
  // Labels are compared with their colon, so "goto end" looks for ":end".
  const String label = TRY(String::Join({u":", call.Argument(0)}));
  const std::optional<size_t> line = FindLabel(script, label);
  if (!line) return NoMatching(call, SHELL_NOT_FOUND, label, u"Goto");
  script.CurrentLine = *line;
  return {};
}

}  // namespace

// Written out without FlowCommand, so the syntax keeps its default instead of kWords. Exactly(1)
// is what lets the command read Argument(0) without a check.
extern constexpr Command kGoto = {
    .name = u"goto",
    .run = GotoCommandMain,
    .help = Level1Help(msg::kGotoHelp),
    .arguments = Exactly(1),
    .affects_last_error = false,
    .script_only = u"Goto",
};

}  // namespace shell::level1

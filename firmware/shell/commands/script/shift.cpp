// shift: moves the running script's words down by one, %0 included.

#include "shell/commands/script/flow.h"
#include "shell/commands/script/messages.h"

namespace shell::level1 {
namespace {

Result<void> ShiftCommandMain(Invocation& call) {
  Vector<String>& words = ShellCommandCurrentScript()->Argv;
  if (words.size() <= 1) return call.Fail(SHELL_UNSUPPORTED, msg::kTooFewArguments);
  words.Erase(0);
  return {};
}

}  // namespace

extern constexpr Command kShift = FlowCommand(u"shift", u"shift", ShiftCommandMain, msg::kShiftHelp);

}  // namespace shell::level1

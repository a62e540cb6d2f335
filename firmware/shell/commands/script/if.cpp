// if, else and endif: run one of two blocks of a script.

#include "shell/commands/script/condition.h"
#include "shell/commands/script/flow.h"
#include "shell/commands/script/messages.h"

namespace shell::level1 {
namespace {

std::optional<size_t> FindEndIf(SHELL_SCRIPT_RECORD& script) {
  return Level1FindTag(script, Direction::kForward, ScriptTag::kEndIf, ScriptTag::kIf);
}

// `passed` is the word that closes an earlier "if" on the way up.
bool HasIfAbove(SHELL_SCRIPT_RECORD& script, ScriptTag passed) {
  return Level1FindTag(script, Direction::kBackward, ScriptTag::kIf, passed).has_value();
}

Result<void> RefuseArguments(Invocation& call) {
  if (call.Arguments().empty()) return {};
  return call.FailPlain(SHELL_INVALID_PARAMETER, msg::kTooManyArguments, u"if");
}

Result<void> IfCommandMain(Invocation& call) {
  SHELL_SCRIPT_RECORD& script = *ShellCommandCurrentScript();
  // Looked for before the condition is evaluated, so an "if" without its "endif" fails whether the
  // condition holds or not.
  if (!FindEndIf(script)) return NoMatching(call, SHELL_DEVICE_ERROR, u"EndIf", u"If");
  if (TRY(EvaluateCondition(call))) return {};
  const std::optional<size_t> end = FindElseOrEndIf(script);
  if (!end) return call.Fail(SHELL_INVALID_PARAMETER, msg::kSyntaxAfterWord, call.Arguments().back());
  // One line further than the "else" or "endif" found. Running the "else" itself would jump to the
  // "endif" and skip the block that is wanted here.
  script.CurrentLine = *end + 1;
  return {};
}

// Only the true branch runs into its "else".
Result<void> ElseCommandMain(Invocation& call) {
  TRY(RefuseArguments(call));
  SHELL_SCRIPT_RECORD& script = *ShellCommandCurrentScript();
  // The first search passes blocks closed by an "endif". The second lets every "else" on the way
  // use up one "if", so in "if, else, else" the last "else" finds none left and is refused.
  if (!HasIfAbove(script, ScriptTag::kEndIf) || !HasIfAbove(script, ScriptTag::kElse))
    return NoMatching(call, SHELL_DEVICE_ERROR, u"If", u"Else");
  const std::optional<size_t> end = FindEndIf(script);
  if (!end) return NoMatching(call, SHELL_DEVICE_ERROR, u"EndIf", u"Else");
  // Goes to the "endif" itself, which runs and makes its own check.
  script.CurrentLine = *end;
  return {};
}

// Changes nothing in the script; it only reports an "endif" that has no open "if" above it.
Result<void> EndIfCommandMain(Invocation& call) {
  TRY(RefuseArguments(call));
  if (!HasIfAbove(*ShellCommandCurrentScript(), ScriptTag::kEndIf))
    return NoMatching(call, SHELL_DEVICE_ERROR, u"If", u"EndIf");
  return {};
}

}  // namespace

// At least two words, so the syntax message in IfCommandMain has a last word to show.
extern constexpr Command kIf = FlowCommand(u"if", u"if", IfCommandMain, msg::kIfHelp, AtLeast(2));
extern constexpr Command kElse = FlowCommand(u"else", u"Else", ElseCommandMain, msg::kElseHelp);
extern constexpr Command kEndIf = FlowCommand(u"endif", u"Endif", EndIfCommandMain, msg::kEndifHelp);

}  // namespace shell::level1

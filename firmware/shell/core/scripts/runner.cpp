#include "shell/core/scripts/runner.h"

#include <optional>
#include <span>

#include "lib/base/scope.h"
#include "lib/base/text.h"
#include "lib/shell/binding.h"
#include "shell/core/line/dispatch.h"
#include "shell/core/line/run_line.h"
#include "shell/core/line/scanner.h"
#include "shell/core/scripts/source.h"
#include "shell/core/state/commands.h"
#include "shell/core/state/kept_strings.h"
#include "shell/core/state/nesting.h"
#include "shell/core/state/print.h"
#include "shell/core/state/variables.h"

namespace shell {
namespace {

// Scripts that call each other without end are all given up, or each of them would go on to its next call. The
// innermost ends by its line's failure.
void GiveUpCallers() {
  const SHELL_SCRIPT_RECORD* innermost = ShellCommandCurrentScript();
  for (auto* script = innermost != nullptr ? innermost->Caller : nullptr; script != nullptr; script = script->Caller) {
    script->CurrentLine = script->Lines.size();
  }
}

Result<Vector<String>> ScriptWords(TextView command_line) {
  Vector<String> words;
  for (WordScanner scanner(command_line); !scanner.AtEnd();) {
    TRY(words.Append(TRY(WordText(TRY(scanner.Next()), Quotes::kKeep))));
  }
  return words;
}

// A line behind "@" is not shown, nor are those of a script that it runs.
Result<void> RunQuietly(TextView line) {
  const bool was_on = ShellCommandGetEcho();
  ShellCommandSetEcho(false);
  const Result<void> ran = ShellRunLine(line);
  if (line != u"echo -off" && line != u"echo -on") ShellCommandSetEcho(was_on);
  return ran;
}

Result<void> RunScriptLine(TextView text) {
  const TextView line = TrimLeft(text);
  if (line.empty() || line.starts_with(u':')) return {};
  const KeptStringScope kept_strings;
  if (line.starts_with(u'@')) return RunQuietly(Mid(line, 1));
  if (ShellCommandGetEcho()) {
    PrintPrompt();
    ShellLibPrint(u"%s\r\n", text);
  }
  return ShellRunLine(line);
}

// What a line's text alone says of how it runs.
struct LineForm {
  ScriptLineForm form = ScriptLineForm::kGeneral;
  UINT16 command = 0;  // for a command's form, its index in ShellCommandList()
};

// A line that begins with a colon or an "@", or holds a bar or a caret, is of the general form. So is one in which a
// percent sign stands before a digit, which a script argument replaces.
LineForm FormOf(TextView text, ScriptTag tag) {
  const TextView line = Trim(text);
  if (line.empty() || line.starts_with(u':') || line.starts_with(u'@') || HasAnyOf<u'|', kEscape>(line)) return {};
  const std::span<const SHELL_COMMAND_RECORD> commands = ShellCommandList();
  const SHELL_COMMAND_RECORD* registered = ShellCommandFindRegistered(SplitOnce(line, u' ').before);
  if (registered == nullptr) return {};
  const auto command = static_cast<UINT16>(registered - commands.data());
  size_t percents = 0;
  for (size_t at = FindAnyOf<u'%'>(line); at < line.size(); at = FindAnyOf<u'%'>(line, at + 1)) {
    if (at + 1 < line.size() && CharIsDecimalDigit(line[at + 1])) return {};
    ++percents;
  }
  if (percents == 0) return {ScriptLineForm::kCommand, command};
  const bool is_loop_head = percents == 1 && tag == ScriptTag::kFor;
  return {is_loop_head ? ScriptLineForm::kLoopHead : ScriptLineForm::kCommandWithVariables, command};
}

// A line whose text is its command line: the registered command that it names, and whether its variables must be asked.
struct LineCommand {
  const SHELL_COMMAND_RECORD& command;
  bool expands;
};

// Nothing for a line that takes the general way.
std::optional<LineCommand> CommandOfLine(SHELL_SCRIPT_RECORD& script, size_t index, TextView text) {
  const std::span<const SHELL_COMMAND_RECORD> commands = ShellCommandList();
  if (script.FormsCommandCount != commands.size()) {
    for (SHELL_SCRIPT_LINE& line : script.Lines) line.Form = ScriptLineForm::kUnknown;
    script.FormsCommandCount = commands.size();
  }
  SHELL_SCRIPT_LINE& line = script.Lines[index];
  if (line.Form == ScriptLineForm::kUnknown) {
    const LineForm form = FormOf(text, line.Tag);
    line.Form = form.form;
    line.Command = form.command;
  }
  switch (line.Form) {
    case ScriptLineForm::kCommand: return LineCommand{commands[line.Command], false};
    case ScriptLineForm::kCommandWithVariables: return LineCommand{commands[line.Command], true};
    case ScriptLineForm::kLoopHead: {
      // Before the loop begins, or for another variable, the percent sign is substituted as on any line.
      const SHELL_FOR_LOOP_INFO* loop = script.LoopOfCurrentLine();
      const TextView named = Mid(text, FindAnyOf<u'%'>(text), 2);
      return LineCommand{commands[line.Command], loop == nullptr || named != loop->LoopVariable.View()};
    }
    default: return std::nullopt;
  }
}

// A running loop's next turn, or an endfor's step back to its for line, taken as the command would take it but without
// its dispatch: once such a line has run, it holds all that the step needs. False for a line that must be dispatched,
// as when the loop runs out, which the command reports.
bool TakeFlowStep(SHELL_SCRIPT_RECORD& script, const ArgumentVector& words) {
  SHELL_SCRIPT_LINE& line = script.Lines[script.CurrentLine];
  if (line.Tag == ScriptTag::kEndFor) {
    // The command takes no arguments.
    if (words.Argc() != 1) return false;
    const std::optional<UINT32> start =
        script.FlowAnswers[line.FlowAnswers].Find(FlowQuestion(true, ScriptTag::kFor, ScriptTag::kEndFor));
    if (!start || *start == SHELL_FLOW_ANSWERS::kNotFound) return false;
    script.CurrentLine = *start;
    return true;
  }
  SHELL_FOR_LOOP_INFO* loop = line.Tag == ScriptTag::kFor ? script.LoopOfCurrentLine() : nullptr;
  if (loop == nullptr || ShellForLoopEnds(*loop, line.FallThrough)) return false;
  // A failure is left to the command, which meets it again and reports it.
  if (!ShellForLoopAdvance(script, *loop, line.FallThrough).Ok()) return false;
  line.FallThrough = false;
  return true;
}

// The same as RunScriptLine for a line of a command's form, without its passes over the text.
Result<void> RunCommandLine(SHELL_SCRIPT_RECORD& script, const SHELL_COMMAND_RECORD& command, TextView text,
                            LineOfCommand how) {
  const KeptStringScope kept_strings;
  if (ShellCommandGetEcho()) {
    PrintPrompt();
    ShellLibPrint(u"%s\r\n", text);
  }
  if (how.kept_words != nullptr && how.kept_words->Argc() > 0 && TakeFlowStep(script, *how.kept_words)) return {};
  const ScopedValue lent(script.FlowWordsLent, script.FlowWordsLent || how.kept_words != nullptr);
  return ShellRunLineOfCommand(command, Trim(text), how).Status();
}

// The step of a flow line that has kept its words, as RunCommandLine takes it, but without reading the line again: one
// that is not shown needs no text for it. A running loop's for line of one percent sign names only its own variable.
// Out of line, since the walk's other lines measurably paid for it inlined.
[[gnu::noinline]] bool TakeUnreadFlowStep(SHELL_SCRIPT_RECORD& script, size_t index) {
  const SHELL_SCRIPT_LINE& line = script.Lines[index];
  const bool is_loop_line = line.Tag == ScriptTag::kFor || line.Tag == ScriptTag::kEndFor;
  const bool is_plain_form = line.Form == ScriptLineForm::kCommand || line.Form == ScriptLineForm::kLoopHead;
  if (!is_loop_line || !is_plain_form || line.FlowAnswers == kNoFlowAnswers || ShellCommandGetEcho() ||
      script.FormsCommandCount != ShellCommandList().size()) {
    return false;
  }
  if (line.Form == ScriptLineForm::kLoopHead && script.LoopOfCurrentLine() == nullptr) return false;
  const ArgumentVector& words = script.FlowAnswers[line.FlowAnswers].Words;
  const KeptStringScope kept_strings;
  return words.Argc() > 0 && TakeFlowStep(script, words);
}

// `line` holds the line as read, and `text` the line that runs, and `words` its words if it is of a command's form.
Result<void> RunLine(SHELL_SCRIPT_RECORD& script, size_t index, String& line, String& text, ArgumentVector& words) {
  if (TakeUnreadFlowStep(script, index)) return {};
  const TextView read = TRY(Reported(script.LineText(index, line)));
  if (const std::optional<LineCommand> of_line = CommandOfLine(script, index, read)) {
    // Only a flow command's first word has a tag other than a label's. Such a command searches on its first run, and
    // then its line has a place for its words.
    const SHELL_SCRIPT_LINE& entry = script.Lines[index];
    const bool is_flow = entry.Tag != ScriptTag::kNone;
    ArgumentVector* kept_words = nullptr;
    if (is_flow && !of_line->expands && entry.FlowAnswers != kNoFlowAnswers) {
      kept_words = &script.FlowAnswers[entry.FlowAnswers].Words;
    }
    return RunCommandLine(script, of_line->command, read,
                          {.expands = of_line->expands,
                           .is_flow = is_flow,
                           .kept_words = kept_words,
                           .scratch_line = &text,
                           .scratch_words = &words});
  }
  TRY(Reported(SubstituteScriptArguments(text, read, script.Argv)));
  return RunScriptLine(text);
}

// Gives the code of an "exit /b".
UINT64 Walk(SHELL_SCRIPT_RECORD& script) {
  String line;
  String text;
  ArgumentVector words;
  while (!script.IsAtEnd()) {
    const size_t index = script.CurrentLine;
    const Result<void> ran = RunLine(script, index, line, text, words);

    if (const std::optional<UINT64> exit_code = ShellCommandTakeScriptExit()) {
      Ignore(ShellSetLastError(static_cast<UINT32>(*exit_code)));
      return *exit_code;
    }
    if (ShellLibIsBreakRequested() || !ran || ShellCommandExitRequested()) break;
    if (script.CurrentLine != index) continue;
    ++script.CurrentLine;
    if (!script.IsAtEnd()) script.Lines[script.CurrentLine].FallThrough = true;
  }
  return 0;
}

// The file is closed again before its first line runs, which may well take the volume away.
Result<SHELL_SCRIPT_RECORD> Load(TextView path, TextView command_line) {
  SHELL_SCRIPT_RECORD script = {.Argv = TRY(ScriptWords(command_line))};
  const ShellFile file = TRY(ShellLibOpenFileByName(path));
  TRY(LoadScriptLines(script, TRY(file.ReadAll())));
  return script;
}

}  // namespace

Result<UINT64> ShellRunScriptFile(TextView path, TextView command_line) {
  const Result<NestingLevel> level = NestingLevel::Enter(NestingCost::kScript);
  if (!level) {
    GiveUpCallers();
    return Error(level.Status());
  }
  SHELL_SCRIPT_RECORD script = TRY(Load(path, command_line));

  // An "exit /b" earlier in the same pipeline is meant for the calling script.
  const std::optional<UINT64> callers_exit = ShellCommandTakeScriptExit();
  const bool was_echo_on = ShellCommandGetEcho();
  const RunningScript running(script);
  const UINT64 exit_code = Walk(script);
  if (script.Caller == nullptr) ShellCommandSetEcho(was_echo_on);
  if (callers_exit) ShellCommandRequestExit(true, *callers_exit);
  return exit_code;
}

}  // namespace shell

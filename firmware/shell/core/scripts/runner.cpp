#include "shell/core/scripts/runner.h"

#include "lib/base/scope.h"
#include "lib/base/text.h"
#include "lib/shell/binding.h"
#include "shell/core/line/dispatch.h"
#include "shell/core/line/run_line.h"
#include "shell/core/line/scanner.h"
#include "shell/core/scripts/source.h"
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

// `line` holds the line as read, and `text` the line that runs.
Result<void> ArgumentsSubstituted(const SHELL_SCRIPT_RECORD& script, size_t index, String& line, String& text) {
  return SubstituteScriptArguments(text, TRY(script.LineText(index, line)), script.Argv);
}

// Gives the code of an "exit /b".
UINT64 Walk(SHELL_SCRIPT_RECORD& script) {
  String line;
  String text;
  while (!script.IsAtEnd()) {
    const size_t index = script.CurrentLine;
    Result<void> ran = Reported(ArgumentsSubstituted(script, index, line, text));
    if (ran) ran = RunScriptLine(text);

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

#include "shell/core/line/run_line.h"

#include <array>

#include "lib/base/text.h"
#include "shell/core/line/dispatch.h"
#include "shell/core/line/expansion.h"
#include "shell/core/line/scanner.h"
#include "shell/core/state/print.h"

namespace shell {
namespace {

// A command of a pipeline, and how it hands its output to the next.
struct Stage {
  String command;
  TextEncoding encoding;
};

Result<Vector<Stage>> SplitIntoStages(TextView line) {
  Vector<Stage> stages;
  PipeSplit split = {.rest = line};
  do {
    split = SplitAtPipe(split.rest);
    String command = TRY(String::Copy(Trim(split.command)));
    TRY(ShellHelpRewrite(command));
    TRY(stages.Append({std::move(command), split.bar == u"|a" ? TextEncoding::kAscii : TextEncoding::kUcs2}));
  } while (!split.bar.empty());
  return stages;
}

// One after the other, each into memory that the next one reads.
Result<UINT64> ShellRunPipe(std::span<Stage> stages) {
  if (stages.back().command.empty()) return Error(EFI_INVALID_PARAMETER);
  File input;
  for (Stage& stage : stages.first(stages.size() - 1)) {
    File output = TRY(ShellMemoryFileCreate(stage.encoding));
    TRY(ShellRunCommand(stage.command, {input, output}));
    TRY(output.Seek(0));
    input = std::move(output);
  }
  return ShellRunCommand(stages.back().command, {.SplitStdIn = input});
}

Result<UINT64> ShellRunPipeLine(TextView line) {
  Vector<Stage> stages = TRY(Reported(SplitIntoStages(line)));
  for (size_t i = 0; i + 1 < stages.size(); ++i) TRY(ShellVerifyPipeSegment(stages[i].command));
  Result<UINT64> exit_code = ShellRunPipe(stages);
  if (!exit_code) PrintMessage(msg::kInvalidPipe);
  return exit_code;
}

}  // namespace

Result<UINT64> ShellRunLineStatus(TextView line) {
  line = Trim(CutComment(line));
  if (line.empty()) return 0;
  if (IsPlainCommand(line)) return ShellRunCommand(line, {});
  String expanded = TRY(Reported(ShellExpandCommandLine(line)));
  if (ShellLineHasPipe(expanded)) return ShellRunPipeLine(expanded);
  TRY(Reported(ShellHelpRewrite(expanded)));
  return ShellRunCommand(expanded, {});
}

namespace {

// The words behind a line's name, as far as a command that takes them unparsed may have them.
struct PlainWords {
  static constexpr size_t kMost = 4;
  std::array<TextView, kMost> words;
  size_t count = 0;

  std::span<const TextView> View() const { return std::span(words).first(count); }
};

// The words of `text` from `start` on, cut at its blanks into `cut`. False when there are more than such a command
// takes.
bool CutAtBlanks(TextView text, size_t start, PlainWords& cut) {
  while (start < text.size()) {
    if (text[start] == u' ') {
      ++start;
      continue;
    }
    if (cut.count == cut.words.size()) return false;
    const size_t end = FindAnyOf<u' '>(text, start);
    cut.words[cut.count++] = text.substr(start, end - start);
    start = end;
  }
  return true;
}

// Puts `mark` in the place of the blank behind each word of `line` that one follows.
void MarkWordEnds(String& line, std::span<const TextView> words, CHAR16 mark) {
  for (const TextView word : words) {
    const auto end = static_cast<size_t>(word.data() - line.data()) + word.size();
    if (end < line.size()) line.data()[end] = mark;
  }
}

// For a command that may take its words unparsed: they are cut apart in place, each terminated where the blank behind
// it stood. Nothing, and the line as it was, when the command wants them parsed, or the line's form does not allow
// that, or it has more words than such a command takes.
std::optional<Result<UINT64>> RunPlainWords(const SHELL_COMMAND_RECORD& registered, String& line) {
  if (registered.command->run_plain == nullptr) return std::nullopt;
  // The words of ShellParamsSplitCommandLine are cut at blanks alone when there is no quote or caret; a tab would be
  // trimmed from the ends, and a nul ends a word early.
  if (HasAnyOf<kQuote, kEscape, u'<', u'>', u'|', u'?', u'\t', u'\0'>(line)) return std::nullopt;
  const TextView name = Left(line, FindAnyOf<u' '>(line));
  PlainWords cut;
  if (!CutAtBlanks(line, name.size(), cut)) return std::nullopt;
  MarkWordEnds(line, cut.View(), 0);
  std::optional<Result<UINT64>> ran = ShellRunPlainWords(registered, name, cut.View());
  if (!ran) MarkWordEnds(line, cut.View(), u' ');
  return ran;
}

// Only the flow commands, which are the shell's own, keep their words: they change none of them.
Result<UINT64> RunExpanded(const SHELL_COMMAND_RECORD& registered, TextView command, bool is_flow,
                           ArgumentVector* kept_words, ArgumentVector* scratch_words) {
  if (HasAnyOf<u'<', u'>', kEscape>(command)) return ShellRunRegisteredCommand(registered, command);
  return ShellRunUnredirected(registered, command, is_flow ? kept_words : nullptr, scratch_words);
}

}  // namespace

Result<UINT64> ShellRunLineOfCommand(const SHELL_COMMAND_RECORD& registered, TextView line, LineOfCommand how) {
  const bool is_flow = how.is_flow;
  if (!how.expands && !HasAnyOf<u'?'>(line)) {
    return RunExpanded(registered, line, is_flow, how.kept_words, how.scratch_words);
  }
  String own_line;
  String& expanded = how.scratch_line != nullptr ? *how.scratch_line : own_line;
  TRY(Reported(ShellExpandCommandVariablesInto(expanded, line)));
  if (std::optional<Result<UINT64>> ran = RunPlainWords(registered, expanded)) return *std::move(ran);
  if (ShellLineHasPipe(expanded)) return ShellRunPipeLine(expanded);
  const size_t size = expanded.size();
  TRY(Reported(ShellHelpRewrite(expanded)));
  // Help has taken the command's place.
  if (expanded.size() != size) return ShellRunCommand(expanded, {});
  return RunExpanded(registered, expanded, is_flow, nullptr, how.scratch_words);
}

}  // namespace shell

// for and endfor: repeat a block of a script over a set of words or a range of numbers.

#include "lib/base/text.h"
#include "lib/shell/files.h"
#include "lib/shell/numbers.h"
#include "shell/commands/script/flow.h"
#include "shell/commands/script/messages.h"

namespace shell::level1 {
namespace {

using Loop = SHELL_FOR_LOOP_INFO;
using Words = std::span<const TextView>;

// A pattern that matches nothing stands for itself.
Result<void> AddItems(Vector<String>& set, TextView word) {
  // A word without wildcards skips the search. With them, a failed search other than lack of
  // memory falls through, and the pattern is added as plain text.
  if (word.find_first_of(u"*?[]") != TextView::npos) {
    const Result<FileList> matches = FindMatches(word);
    if (matches.Status() == EFI_OUT_OF_RESOURCES) return matches.Status();
    if (matches) {
      for (const EFI_SHELL_FILE_INFO& match : *matches) TRY(set.Append(TRY(String::Copy(match.FullName))));
      return {};
    }
  }
  // The size check keeps a lone quote from counting as both the opening and the closing one.
  if (word.size() >= 2 && word.starts_with(u'"') && word.ends_with(u'"')) word = Mid(word, 1, word.size() - 2);
  return set.Append(TRY(String::Copy(word)));
}

// At most six characters may follow an optional minus sign, and the first must be a decimal digit:
// "-12" passes, while "-" and "1234567" are refused. The sign is left in the text that is
// converted.
Result<INT64> ForTextToNumber(TextView text) {
  constexpr size_t kLongestNumber = 6;
  const TextView digits = Mid(text, text.starts_with(u'-') ? 1 : 0);
  if (digits.empty() || digits.size() > kLongestNumber || !CharIsDecimalDigit(digits[0]))
    return Error(EFI_INVALID_PARAMETER);
  return ShellLibTextToInt64(text);
}

// "(start end)" or "(start end step)".
Result<void> ParseRange(TextView text, Loop& loop) {
  if (!text.starts_with(u'(') || !text.ends_with(u')')) return EFI_INVALID_PARAMETER;
  TextView rest = Mid(text, 1, text.size() - 2);
  // Each call cuts the next word off `rest`, so the order of the calls decides which number is the
  // start and which is the end.
  const auto next = [&rest] {
    const auto halves = SplitOnce(TrimLeft(rest), u' ');
    rest = halves.after;
    return ForTextToNumber(halves.before);
  };
  loop.Current = TRY(next());
  loop.End = TRY(next());
  // Without a third number the direction follows from the bounds: "(1 5)" steps by 1 and "(5 1)"
  // by -1. Equal bounds also give -1.
  loop.Step = loop.Current < loop.End ? 1 : -1;
  if (!TrimLeft(rest).empty()) loop.Step = TRY(ForTextToNumber(TrimLeft(rest)));
  // A step of zero is refused, since adding it would never bring Current nearer to End.
  return loop.Step != 0 ? EFI_SUCCESS : EFI_INVALID_PARAMETER;
}

Error IncorrectArgument(Invocation& call, TextView text) {
  return call.FailPlain(SHELL_INVALID_PARAMETER, msg::kIncorrectArgument, text,
                        ShellCommandCurrentScript()->CurrentLineNumber());
}

// The range arrives split at its blanks, so it is joined again before it is parsed: "(1", "10" and
// "2)" become "(1 10 2)".
Result<void> ReadRange(Invocation& call, Words words, Loop& loop) {
  String text;
  for (const TextView word : words) {
    if (!text.empty()) TRY(text.Append(u' '));
    TRY(text.Append(word));
  }
  if (!ParseRange(TrimRight(text), loop)) return IncorrectArgument(call, text);
  return {};
}

Result<size_t> FindEndFor(Invocation& call, SHELL_SCRIPT_RECORD& script) {
  const std::optional<size_t> line = Level1FindTag(script, Direction::kForward, ScriptTag::kEndFor, ScriptTag::kFor);
  if (!line) return NoMatching(call, SHELL_DEVICE_ERROR, u"EndFor", u"For");
  return *line;
}

// Builds the loop as a value and leaves `script.Loops` alone, so a line that is refused leaves no
// half-read loop behind. A missing endfor is announced before the variable and the set are looked
// at.
Result<Loop> ReadLoop(Invocation& call, SHELL_SCRIPT_RECORD& script) {
  if (call.Arguments().size() < 3) return call.TooFewArguments();
  TRY(FindEndFor(call, script));
  const TextView variable = call.Argument(0);
  if (variable.size() != 2 || variable[0] != u'%' || !CharIsLetter(variable[1])) {
    return call.FailPlain(SHELL_INVALID_PARAMETER, msg::kIncorrectIndexVar, variable);
  }
  // The loop removes its variable at the end only if no variable of that name existed before. An
  // inner loop that reuses the %i of an outer one therefore leaves it in place.
  Loop loop = {.Line = script.CurrentLine,
               .LoopVariable = TRY(String::Copy(variable)),
               .RemoveVariableAtEnd = ShellForVariable(script, variable) == nullptr};
  const Words rest = call.Arguments().subspan(2);
  if (EqualsNoCase(call.Argument(1), u"run")) {
    TRY(ReadRange(call, rest, loop));
  } else if (EqualsNoCase(call.Argument(1), u"in")) {
    for (const TextView word : rest) TRY(AddItems(loop.Set, word));
  } else {
    return IncorrectArgument(call, call.Argument(1));
  }
  return loop;
}

// The line's words are read only when the loop begins.
Result<void> ForCommandMain(Invocation& call) {
  SHELL_SCRIPT_RECORD& script = *ShellCommandCurrentScript();
  // A script given up while a later stage of its line still ran has no line left on which a loop could begin.
  if (script.IsAtEnd()) return {};
  // The flag is cleared as it is read, so it counts for one arrival at this line only.
  bool is_first_turn = std::exchange(script.Lines[script.CurrentLine].FallThrough, false);
  Loop* loop = script.LoopOfCurrentLine();
  if (loop == nullptr) {
    TRY(script.Loops.Append(TRY(ReadLoop(call, script))));
    // The pointer is taken after the append, because the new element lives in the vector and not
    // in the value that was read.
    loop = &script.Loops.back();
    is_first_turn = true;
  }
  if (TRY(ShellForLoopAdvance(script, *loop, is_first_turn))) return {};

  // The record is moved out of the list first; `loop` must not be used from here on, and the name
  // to erase is read from `ended`.
  const Loop ended = script.Loops.Take(script.Loops.IndexOf(loop));
  if (ended.RemoveVariableAtEnd) {
    script.ForVariables.EraseIf(
        [&ended](const SHELL_ALIAS_RECORD& variable) { return variable.Alias == ended.LoopVariable.View(); });
  }
  // The line behind endfor, not endfor itself: that would jump back here, find no loop and begin
  // the whole loop again.
  script.CurrentLine = TRY(FindEndFor(call, script)) + 1;
  return {};
}

// Only jumps back to the matching "for", which then decides whether there is another turn. Loops
// that lie complete in between are passed.
Result<void> EndForCommandMain(Invocation& call) {
  SHELL_SCRIPT_RECORD& script = *ShellCommandCurrentScript();
  const std::optional<size_t> line = Level1FindTag(script, Direction::kBackward, ScriptTag::kFor, ScriptTag::kEndFor);
  if (!line) return NoMatching(call, SHELL_NOT_FOUND, u"For", u"EndFor");
  script.CurrentLine = *line;
  return {};
}

}  // namespace

extern constexpr Command kFor = FlowCommand(u"for", u"for", ForCommandMain, msg::kForHelp);
extern constexpr Command kEndFor = FlowCommand(u"endfor", u"endfor", EndForCommandMain, msg::kEndforHelp, Exactly(0));

}  // namespace shell::level1

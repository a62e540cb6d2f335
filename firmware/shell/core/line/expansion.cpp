#include "shell/core/line/expansion.h"

#include "lib/base/text.h"
#include "shell/core/line/scanner.h"
#include "shell/core/protocol/aliases.h"
#include "shell/core/state/commands.h"
#include "shell/core/state/script_stack.h"
#include "shell/core/state/variables.h"

namespace shell {
namespace {

constexpr size_t kNone = TextView::npos;

// The next percent sign that has no caret in front of it.
size_t FindPercent(TextView line, size_t start) {
  for (size_t i = FindAnyOf<u'%'>(line, start); i < line.size(); i = FindAnyOf<u'%'>(line, i + 1)) {
    if (i == 0 || line[i - 1] != kEscape) return i;
  }
  return kNone;
}

// How a line names a variable: a percent sign and the name, and for a shell variable another percent sign.
struct Reference {
  size_t size() const { return 1 + name.size() + (is_closed ? 1 : 0); }
  bool StandsAt(TextView line, size_t percent) const {
    if (size() > line.size() - percent || (is_closed && line[percent + size() - 1] != u'%')) return false;
    return Mid(line, percent + 1, name.size()) == name;
  }

  TextView name;
  bool is_closed;
};

// In place, so that a line rarely needs a new block. The search goes on behind each value, whose last character is
// not taken for a caret in front of what follows: in the line as it was, the reference stood there.
Result<void> Substitute(String& line, const Reference& reference, TextView value) {
  size_t at = FindPercent(line, 0);
  while (at != kNone) {
    if (!reference.StandsAt(line, at)) {
      at = FindPercent(line, at + 1);
      continue;
    }
    TRY(line.Replace(at, reference.size(), value));
    at += value.size();
    if (at > kMaxLineLength) return Error(EFI_BAD_BUFFER_SIZE);
    if (at >= line.size()) break;
    if (line[at] != u'%') at = FindPercent(line, at + 1);
  }
  return {};
}

// The place of the earliest variable from `from` on that the line names, or the number of variables. A name without a
// percent sign can end only at the next one, so each percent sign asks the index once.
size_t FirstNamedVariable(TextView line, size_t from) {
  const std::span<const SHELL_ENV_CACHE_NODE> variables = ShellEnvList();
  size_t first = variables.size();
  for (size_t at = FindPercent(line, 0); at != kNone; at = FindPercent(line, at + 1)) {
    const size_t close = FindAnyOf<u'%'>(line, at + 1);
    if (close == line.size()) break;
    if (ShellEnvAnyNameHasPercent()) {
      for (size_t i = from; i < first; ++i) {
        if (Reference{variables[i].Key, true}.StandsAt(line, at)) first = i;
      }
      continue;
    }
    const size_t place = ShellEnvPlaceOf(Mid(line, at + 1, close - at - 1));
    if (place >= from && place < first) first = place;
  }
  return first;
}

Result<void> SubstituteShellVariables(String& line) {
  const std::span<const SHELL_ENV_CACHE_NODE> variables = ShellEnvList();
  for (size_t from = 0;;) {
    const size_t named = FirstNamedVariable(line, from);
    if (named == variables.size()) return {};
    TRY(Substitute(line, {variables[named].Key, true}, variables[named].Val));
    from = named + 1;
  }
}

// A running loop's own "for" line keeps its variable: the item would stand there without quotes, and might redirect.
Result<void> SubstituteLoopVariables(String& line) {
  SHELL_SCRIPT_RECORD* script = ShellCommandCurrentScript();
  if (script == nullptr) return {};
  const SHELL_FOR_LOOP_INFO* own_loop = script->LoopOfCurrentLine();
  for (const SHELL_ALIAS_RECORD& variable : script->ForVariables) {
    if (own_loop != nullptr && variable.Alias == own_loop->LoopVariable.View()) continue;
    TRY(Substitute(line, {Mid(variable.Alias, 1), false}, variable.CommandString));
  }
  return {};
}

bool ShellIsVariableName(TextView name) {
  for (const CHAR16 character : name) {
    if (!CharIsLetter(character) && !CharIsDecimalDigit(character) && character != u'_') return false;
  }
  return !name.empty() && !CharIsDecimalDigit(name.front());
}

bool HasBareQuote(TextView text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == kQuote && (i == 0 || text[i - 1] != kEscape)) return true;
  }
  return false;
}

// Percent signs pair up from the left, but never across a quote. A pair around a valid name goes, with the name.
void ShellStripUnsetVariables(String& line) {
  const TextView text = line;
  size_t kept = 0;
  size_t copied = 0;
  const auto keep_until = [&](size_t end) {
    while (copied < end) line.data()[kept++] = text[copied++];
  };
  for (size_t open = FindPercent(text, 0); open != kNone;) {
    const size_t close = FindPercent(text, open + 1);
    if (close == kNone) break;
    const TextView between = Mid(text, open + 1, close - open - 1);
    if (ShellIsVariableName(between)) {
      keep_until(open);
      copied = close + 1;
    }
    open = HasBareQuote(between) ? close : FindPercent(text, close + 1);
  }
  keep_until(text.size());
  line.Truncate(kept);
}

// A "^%" behind another caret stays: the word's splitting takes one of the two.
void UnescapePercents(String& line) {
  const TextView text = line;
  size_t kept = 0;
  CHAR16 previous = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool is_dropped = previous != kEscape && text[i] == kEscape && i + 1 < text.size() && text[i + 1] == u'%';
    previous = text[i];
    if (!is_dropped) line.data()[kept++] = text[i];
  }
  line.Truncate(kept);
}

// Appends a command, with the value of its first word if that is an alias and no command's name.
Result<void> ShellSubstituteAlias(String& line, TextView command) {
  const TextView trimmed = TrimLeft(command);
  const TextView word = SplitOnce(trimmed, u' ').before;
  if (word.empty() || ShellCommandIsKnown(word)) return line.Append(command);

  const Result<TextVariable> alias = ShellAliasRead(word);
  if (alias.Status() == EFI_OUT_OF_RESOURCES) return alias.Status();
  if (!alias) return line.Append(command);
  // The blank keeps a value that begins with "a " from turning the bar in front of it into "|a".
  TRY(line.Append(u' '));
  TRY(line.Append(alias->text));
  return line.Append(Mid(trimmed, word.size()));
}

void ShellTrimBlanks(String& line) {
  line.Truncate(TrimRight(line).size());
  if (const size_t blanks = line.size() - TrimLeft(line).size(); blanks > 0) line.Erase(0, blanks);
}

}  // namespace

bool IsPlainCommand(TextView line) {
  return !HasAnyOf<u'%', u'|', u'?'>(line) && ShellCommandIsRegistered(SplitOnce(line, u' ').before);
}

Result<String> ShellExpandCommandLine(TextView line) {
  String expanded;
  for (PipeSplit split = {.rest = line}; !split.rest.empty();) {
    split = SplitAtPipe(split.rest);
    TRY(ShellSubstituteAlias(expanded, split.command));
    if (!split.bar.empty()) TRY(expanded.Append(split.bar));
  }
  TRY(ShellExpandVariables(expanded));
  ShellTrimBlanks(expanded);
  return expanded;
}

Result<String> ShellExpandCommandVariables(TextView line) {
  String expanded;
  TRY(ShellExpandCommandVariablesInto(expanded, line));
  return expanded;
}

Result<void> ShellExpandCommandVariablesInto(String& expanded, TextView line) {
  TRY(expanded.Assign(line));
  TRY(ShellExpandVariables(expanded));
  ShellTrimBlanks(expanded);
  return {};
}

Result<void> ShellExpandVariables(String& line) {
  if (!HasAnyOf<u'%'>(line)) return {};
  TRY(SubstituteShellVariables(line));
  // A value may have taken the last percent sign away, and then no loop variable can be named.
  if (!HasAnyOf<u'%'>(line)) return {};
  TRY(SubstituteLoopVariables(line));
  if (!HasAnyOf<u'%'>(line)) return {};
  ShellStripUnsetVariables(line);
  UnescapePercents(line);
  return {};
}

Result<void> ShellHelpRewrite(String& command) {
  if (!HasAnyOf<u'?'>(command)) return {};
  WordScanner words(command);
  while (!words.AtEnd()) {
    const String word = TRY(WordText(words.Next().ValueOr({})));
    if (word.View().starts_with(u"-?")) return command.Insert(0, u"help ");
  }
  return {};
}

}  // namespace shell

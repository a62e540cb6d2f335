// The running scripts, which the runner walks and the flow commands steer, and the echo and exit switches.
#pragma once

#include <optional>

#include "lib/base/bytes.h"
#include "lib/base/string.h"
#include "lib/base/vector.h"
#include "shell/core/line/arguments.h"

namespace shell {

// What a line's first word is to the flow of a script. Found once, at loading, so that a search compares no text.
enum class ScriptTag : UINT8 { kNone, kLabel, kIf, kElse, kEndIf, kFor, kEndFor, kGoto };

// Without regard to case. Any word that begins with a colon is a label.
ScriptTag ScriptTagOf(TextView word);
// The word of a line that decides its tag: the first, behind blanks, tabs and an "@".
TextView ScriptWordOf(TextView text);

// A script file kept as it was read, since a script may be large: UCS-2 behind a byte-order mark, else ASCII, which
// is widened a line at a time.
class ScriptSource {
 public:
  ScriptSource() = default;
  explicit ScriptSource(Bytes bytes);

  // In characters.
  size_t size() const { return is_ucs2_ ? (bytes_.size() - sizeof(CHAR16)) / sizeof(CHAR16) : bytes_.size(); }
  // Where the line that begins at `start` ends: at a line feed, or at the end.
  size_t LineEnd(size_t start) const;
  size_t CountLines() const;
  // The characters from `start` on, copied into `scratch`.
  Result<TextView> Text(size_t start, size_t count, String& scratch) const;

 private:
  Bytes bytes_;
  bool is_ucs2_ = false;
};

constexpr UINT32 kNoFlowAnswers = UINT32_MAX;

// How a line runs, as far as its text alone decides that: no variable, alias or switch can change it while its script
// runs. Found when the line first runs.
enum class ScriptLineForm : UINT8 {
  kUnknown,
  kGeneral,  // each step of a command line, every time
  // The first word, with a blank or the end behind it, names a registered command, which no alias or variable can then
  // replace; and the line has no bar, caret or script argument, so that its text is that of the command line.
  kCommand,
  kCommandWithVariables,  // the same, but with percent signs that ask for the variables' values on every run
  // A for line of the first kind with one percent sign, which is its loop's variable when the loop has begun: a
  // running loop's own line keeps that, so its text is then that of the command line too.
  kLoopHead,
};

struct SHELL_SCRIPT_LINE {
  size_t Start = 0;   // where its text begins in the record's Source
  UINT32 Length = 0;  // of its text without the comment
  UINT32 LineNumber = 0;
  UINT32 FlowAnswers = kNoFlowAnswers;  // an index into the record's FlowAnswers, once a flow command has searched
  UINT16 Command = 0;                   // for a command's form, its index in ShellCommandList()
  bool FallThrough = false;             // set when the runner steps onto the line from the one above
  ScriptTag Tag : 4 = ScriptTag::kNone;
  ScriptLineForm Form : 4 = ScriptLineForm::kUnknown;
};
static_assert(sizeof(SHELL_SCRIPT_LINE) == 24, "a large script keeps one for each line");

// What the searches of the flow commands from one line found. The lines never change, and a loop would otherwise walk
// the same lines on every turn.
struct SHELL_FLOW_ANSWERS {
  static constexpr UINT32 kNotFound = UINT32_MAX;

  struct Answer {
    UINT8 Question = 0;  // 0 while the slot is free
    UINT32 Line = kNotFound;
  };
  Answer Kept[3];
  // The line that the question found, or kNotFound, if it has been asked.
  std::optional<UINT32> Find(UINT8 question) const {
    for (const Answer& answer : Kept) {
      if (answer.Question == question) return answer.Line;
    }
    return std::nullopt;
  }
  // A goto's: the label that it looked for last, with its colon, and where that was.
  String Label;
  UINT32 LabelLine = kNotFound;
  // The line's words, split when it first ran as its text stands, for a line that no variable can change.
  ArgumentVector Words;
};

// The code under which a search's answer is kept. The tags are below 8 and a closing one is never kNone, so each
// search has a code of its own, and none is 0.
constexpr UINT8 FlowQuestion(bool is_backward, ScriptTag close, ScriptTag open) {
  return static_cast<UINT8>((is_backward ? 0x40 : 0) | static_cast<UINT8>(close) << 3 | static_cast<UINT8>(open));
}

// A loop that has begun and not run out. A goto that leaves it keeps it.
struct SHELL_FOR_LOOP_INFO {
  size_t Line = 0;  // the index of its for line
  String LoopVariable;
  bool RemoveVariableAtEnd = false;

  // A loop over numbers.
  INTN Current = 0;
  INTN End = 0;
  INTN Step = 0;  // 0 in a loop over a set

  // A loop over a set.
  Vector<String> Set;
  size_t NextItem = 0;
};

// A word and the text that stands for it.
struct SHELL_ALIAS_RECORD {
  String Alias;
  String CommandString;
};

struct SHELL_SCRIPT_RECORD {
  bool IsAtEnd() const { return CurrentLine >= Lines.size(); }
  // 0 at the end.
  UINTN CurrentLineNumber() const { return IsAtEnd() ? 0 : Lines[CurrentLine].LineNumber; }
  // Null unless that is the "for" line of a loop that has begun.
  SHELL_FOR_LOOP_INFO* LoopOfCurrentLine() {
    return Loops.FindIf([this](const SHELL_FOR_LOOP_INFO& loop) { return loop.Line == CurrentLine; });
  }

  // A line's text without its comment, copied into `scratch`.
  Result<TextView> LineText(size_t index, String& scratch) const {
    return Source.Text(Lines[index].Start, Lines[index].Length, scratch);
  }

  Vector<String> Argv;  // %0 and on, with their quotes
  ScriptSource Source;
  Vector<SHELL_SCRIPT_LINE> Lines;
  Vector<SHELL_FLOW_ANSWERS> FlowAnswers;
  // Set while a command runs on words kept in FlowAnswers: the list must not grow then, as that would move them.
  bool FlowWordsLent = false;
  // An index into Lines. When a command changes it, that line runs next; Lines.size() ends the script.
  size_t CurrentLine = 0;
  Vector<SHELL_FOR_LOOP_INFO> Loops;
  Vector<SHELL_ALIAS_RECORD> ForVariables;  // "%a" and its value; later lines get them substituted in this order
  // How many commands were registered when the lines' forms were found: their indices hold only while that stays so.
  size_t FormsCommandCount = 0;
  SHELL_SCRIPT_RECORD* Caller = nullptr;
};

// The value of a loop variable, such as "%a", or null.
SHELL_ALIAS_RECORD* ShellForVariable(SHELL_SCRIPT_RECORD& script, TextView name);
// Whether the loop's next turn, or its first, finds it run out.
bool ShellForLoopEnds(const SHELL_FOR_LOOP_INFO& loop, bool is_first_turn);
// Binds the variable for the next turn, or the first; false when there is none. On a failure the loop is as it was.
Result<bool> ShellForLoopAdvance(SHELL_SCRIPT_RECORD& script, SHELL_FOR_LOOP_INFO& loop, bool is_first_turn);

// The innermost running script, or null.
SHELL_SCRIPT_RECORD* ShellCommandCurrentScript();

// Makes a script the current one for a scope.
class RunningScript {
 public:
  explicit RunningScript(SHELL_SCRIPT_RECORD& script);
  RunningScript(const RunningScript&) = delete;
  ~RunningScript();
};

// Whether scripts show each line before they run it.
bool ShellCommandGetEcho();
void ShellCommandSetEcho(bool is_on);

// Asks that the shell end, or only the innermost script. A pending request to end the shell is not weakened.
void ShellCommandRequestExit(bool script_only, UINT64 exit_code);
bool ShellCommandExitRequested();
bool ShellCommandGetScriptExit();
UINT64 ShellCommandExitStatus();
// Withdraws a pending request to end a script, and gives its code.
std::optional<UINT64> ShellCommandTakeScriptExit();

// Echo on, and no exit pending.
void ShellCommandResetSwitches();

}  // namespace shell

#include "shell/commands/script/flow.h"

#include "lib/base/function_ref.h"
#include "lib/base/text.h"
#include "shell/commands/script/messages.h"

namespace shell::level1 {
namespace {

// Walks away from the current line and gives the first line that is accepted. The walker is shown no line of a block
// that begins on the way.
std::optional<size_t> Search(const SHELL_SCRIPT_RECORD& script, Direction direction, ScriptTag close, ScriptTag open,
                             FunctionRef<bool(size_t index)> accepts) {
  const size_t step = direction == Direction::kForward ? 1 : -1;
  size_t depth = 0;
  for (size_t index = script.CurrentLine + step; index < script.Lines.size(); index += step) {
    const ScriptTag tag = script.Lines[index].Tag;
    if (tag == open) {
      ++depth;
    } else if (depth > 0) {
      depth -= tag == close ? 1 : 0;
    } else if (accepts(index)) {
      return index;
    }
  }
  return std::nullopt;
}

// A search's answer, kept on the line that it starts from. Without room to keep it, the search runs each time.
std::optional<size_t> Remembered(SHELL_SCRIPT_RECORD& script, UINT8 question,
                                 FunctionRef<std::optional<size_t>()> search) {
  if (script.IsAtEnd()) return search();
  SHELL_SCRIPT_LINE& line = script.Lines[script.CurrentLine];
  if (line.FlowAnswers == kNoFlowAnswers) {
    if (script.FlowAnswers.size() >= kNoFlowAnswers || !script.FlowAnswers.Append({})) return search();
    line.FlowAnswers = static_cast<UINT32>(script.FlowAnswers.size() - 1);
  }
  for (SHELL_FLOW_ANSWERS::Answer& answer : script.FlowAnswers[line.FlowAnswers].Kept) {
    if (answer.Question == 0) {
      const std::optional<size_t> found = search();
      answer = {question, found ? static_cast<UINT32>(*found) : SHELL_FLOW_ANSWERS::kNotFound};
    }
    if (answer.Question != question) continue;
    if (answer.Line == SHELL_FLOW_ANSWERS::kNotFound) return std::nullopt;
    return answer.Line;
  }
  return search();
}

// The tags are below 8 and a closing word's is never 0, so each search has a question of its own, and none is 0.
constexpr UINT8 kElseOrEndIfQuestion = 0x80;

constexpr UINT8 QuestionOf(Direction direction, ScriptTag close, ScriptTag open) {
  return static_cast<UINT8>((direction == Direction::kBackward ? 0x40 : 0) | static_cast<UINT8>(close) << 3 |
                            static_cast<UINT8>(open));
}

}  // namespace

std::optional<size_t> Level1FindTag(SHELL_SCRIPT_RECORD& script, Direction direction, ScriptTag close, ScriptTag open) {
  return Remembered(script, QuestionOf(direction, close, open), [&] {
    return Search(script, direction, close, open, [&](size_t index) { return script.Lines[index].Tag == close; });
  });
}

std::optional<size_t> FindElseOrEndIf(SHELL_SCRIPT_RECORD& script) {
  return Remembered(script, kElseOrEndIfQuestion, [&] {
    return Search(script, Direction::kForward, ScriptTag::kEndIf, ScriptTag::kIf, [&](size_t index) {
      return script.Lines[index].Tag == ScriptTag::kElse || script.Lines[index].Tag == ScriptTag::kEndIf;
    });
  });
}

std::optional<size_t> FindLabel(const SHELL_SCRIPT_RECORD& script, TextView label) {
  String text;
  const auto is_label = [&](size_t index) {
    if (script.Lines[index].Tag != ScriptTag::kLabel) return false;
    const Result<TextView> line = script.LineText(index, text);
    return line && EqualsNoCase(ScriptWordOf(*line), label);
  };
  std::optional<size_t> found = Search(script, Direction::kForward, ScriptTag::kEndFor, ScriptTag::kFor, is_label);
  if (found) return found;
  Search(script, Direction::kBackward, ScriptTag::kFor, ScriptTag::kEndFor, [&](size_t index) {
    if (is_label(index)) found = index;
    return false;
  });
  return found;
}

Error NoMatching(Invocation& call, SHELL_STATUS status, TextView missing, TextView statement) {
  return call.FailPlain(status, msg::kNoMatching, missing, statement, ShellCommandCurrentScript()->CurrentLineNumber());
}

}  // namespace shell::level1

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

// Where the current line keeps the answers to its searches; null when there is no room for them, or while the running
// command's words are kept among them.
SHELL_FLOW_ANSWERS* AnswersOfCurrentLine(SHELL_SCRIPT_RECORD& script) {
  if (script.IsAtEnd()) return nullptr;
  SHELL_SCRIPT_LINE& line = script.Lines[script.CurrentLine];
  if (line.FlowAnswers == kNoFlowAnswers) {
    if (script.FlowWordsLent || script.FlowAnswers.size() >= kNoFlowAnswers || !script.FlowAnswers.Append({})) {
      return nullptr;
    }
    line.FlowAnswers = static_cast<UINT32>(script.FlowAnswers.size() - 1);
  }
  return &script.FlowAnswers[line.FlowAnswers];
}

std::optional<size_t> LineOf(UINT32 kept) {
  if (kept == SHELL_FLOW_ANSWERS::kNotFound) return std::nullopt;
  return kept;
}

UINT32 Kept(std::optional<size_t> line) { return line ? static_cast<UINT32>(*line) : SHELL_FLOW_ANSWERS::kNotFound; }

// A search's answer, kept on the line that it starts from. Without room to keep it, the search runs each time.
std::optional<size_t> Remembered(SHELL_SCRIPT_RECORD& script, UINT8 question,
                                 FunctionRef<std::optional<size_t>()> search) {
  SHELL_FLOW_ANSWERS* answers = AnswersOfCurrentLine(script);
  if (answers == nullptr) return search();
  for (SHELL_FLOW_ANSWERS::Answer& answer : answers->Kept) {
    if (answer.Question == 0) answer = {question, Kept(search())};
    if (answer.Question == question) return LineOf(answer.Line);
  }
  return search();
}

// No tag's search has this code.
constexpr UINT8 kElseOrEndIfQuestion = 0x80;

constexpr UINT8 QuestionOf(Direction direction, ScriptTag close, ScriptTag open) {
  return FlowQuestion(direction == Direction::kBackward, close, open);
}

// A line whose text could not be had counts as no label, as before; an answer that may hang on that is not kept.
struct LabelSearch {
  std::optional<size_t> line;
  bool is_certain = true;
};

LabelSearch SearchLabel(const SHELL_SCRIPT_RECORD& script, TextView label) {
  LabelSearch search;
  String text;
  const auto is_label = [&](size_t index) {
    if (script.Lines[index].Tag != ScriptTag::kLabel) return false;
    const Result<TextView> line = script.LineText(index, text);
    search.is_certain = search.is_certain && line.Ok();
    return line && EqualsNoCase(ScriptWordOf(*line), label);
  };
  search.line = Search(script, Direction::kForward, ScriptTag::kEndFor, ScriptTag::kFor, is_label);
  if (search.line) return search;
  Search(script, Direction::kBackward, ScriptTag::kFor, ScriptTag::kEndFor, [&](size_t index) {
    if (is_label(index)) search.line = index;
    return false;
  });
  return search;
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

std::optional<size_t> FindLabel(SHELL_SCRIPT_RECORD& script, TextView label) {
  SHELL_FLOW_ANSWERS* answers = AnswersOfCurrentLine(script);
  if (answers != nullptr && !answers->Label.empty() && answers->Label == label) return LineOf(answers->LabelLine);
  const LabelSearch search = SearchLabel(script, label);
  if (answers != nullptr) {
    const bool is_kept = search.is_certain && answers->Label.Assign(label).Ok();
    if (!is_kept) answers->Label.Clear();
    answers->LabelLine = Kept(search.line);
  }
  return search.line;
}

Error NoMatching(Invocation& call, SHELL_STATUS status, TextView missing, TextView statement) {
  return call.FailPlain(status, msg::kNoMatching, missing, statement, ShellCommandCurrentScript()->CurrentLineNumber());
}

}  // namespace shell::level1

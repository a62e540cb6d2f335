#include "shell/core/state/script_stack.h"

#include "lib/base/assert.h"
#include "lib/base/text.h"
#include "lib/shell/line_reader.h"

namespace shell {
namespace {

struct FlowWord {
  TextView word;
  ScriptTag tag;
};

constexpr FlowWord kFlowWords[] = {
    {u"if", ScriptTag::kIf},   {u"else", ScriptTag::kElse},     {u"endif", ScriptTag::kEndIf},
    {u"for", ScriptTag::kFor}, {u"endfor", ScriptTag::kEndFor}, {u"goto", ScriptTag::kGoto},
};

enum class PendingExit { kNone, kScript, kShell };

constinit SHELL_SCRIPT_RECORD* gShellScriptStack = nullptr;
constinit bool gShellEchoOn = true;
constinit PendingExit gShellExitPending = PendingExit::kNone;
constinit UINT64 gShellExitCode = 0;

}  // namespace

ScriptTag ScriptTagOf(TextView word) {
  if (word.starts_with(u':')) return ScriptTag::kLabel;
  for (const FlowWord& flow : kFlowWords) {
    if (EqualsNoCase(word, flow.word)) return flow.tag;
  }
  return ScriptTag::kNone;
}

TextView ScriptWordOf(TextView text) {
  text = TrimLeft(text);
  if (text.starts_with(u'@')) text = TrimLeft(Mid(text, 1));
  return TrimRight(SplitOnce(text, u' ').before);
}

ScriptSource::ScriptSource(Bytes bytes) : bytes_(std::move(bytes)) {
  is_ucs2_ = ReadAt<CHAR16>(bytes_).ValueOr(0) == kByteOrderMark;
}

size_t ScriptSource::LineEnd(size_t start) const {
  const size_t end = size();
  if (!is_ucs2_) {
    const void* feed = start < end ? __builtin_memchr(bytes_.data() + start, '\n', end - start) : nullptr;
    return feed != nullptr ? static_cast<size_t>(static_cast<const UINT8*>(feed) - bytes_.data()) : end;
  }
  const ByteSpan characters = ByteSpan(bytes_).subspan(sizeof(CHAR16));
  while (start < end && ReadAt<CHAR16>(characters, start * sizeof(CHAR16)).ValueOr(0) != u'\n') ++start;
  return start;
}

size_t ScriptSource::CountLines() const {
  size_t count = 1;
  for (size_t end = LineEnd(0); end < size(); end = LineEnd(end + 1)) ++count;
  return count;
}

Result<TextView> ScriptSource::Text(size_t start, size_t count, String& scratch) const {
  ASSERT(start <= size() && count <= size() - start);
  TRY(scratch.Resize(count));
  if (is_ucs2_) {
    __builtin_memcpy(scratch.data(), bytes_.data() + sizeof(CHAR16) * (start + 1), count * sizeof(CHAR16));
  } else {
    const UINT8* bytes = bytes_.data() + start;
    CHAR16* text = scratch.data();
    for (size_t i = 0; i < count; ++i) text[i] = bytes[i];
  }
  return TextView(scratch);
}

namespace {

Result<void> ForSetVariable(SHELL_SCRIPT_RECORD& script, TextView name, TextView value) {
  if (SHELL_ALIAS_RECORD* variable = ShellForVariable(script, name)) return variable->CommandString.Assign(value);
  return script.ForVariables.Append({TRY(String::Copy(name)), TRY(String::Copy(value))});
}

// A turn's number in decimal, as "%d" writes it, without a pass through the formatter on every turn.
TextView DecimalText(std::span<CHAR16, 24> buffer, INTN value) {
  UINT64 magnitude = value < 0 ? 0 - static_cast<UINT64>(value) : static_cast<UINT64>(value);
  size_t start = buffer.size();
  do {
    buffer[--start] = static_cast<CHAR16>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) buffer[--start] = u'-';
  return {buffer.data() + start, buffer.size() - start};
}

INTN NextNumber(const SHELL_FOR_LOOP_INFO& loop, bool is_first_turn) {
  return is_first_turn ? loop.Current : loop.Current + loop.Step;
}

}  // namespace

SHELL_ALIAS_RECORD* ShellForVariable(SHELL_SCRIPT_RECORD& script, TextView name) {
  return script.ForVariables.FindIf([name](const SHELL_ALIAS_RECORD& variable) { return variable.Alias == name; });
}

bool ShellForLoopEnds(const SHELL_FOR_LOOP_INFO& loop, bool is_first_turn) {
  if (loop.Step == 0) return (is_first_turn ? 0 : loop.NextItem) == loop.Set.size();
  const INTN next = NextNumber(loop, is_first_turn);
  return loop.Step > 0 ? next > loop.End : next < loop.End;
}

Result<bool> ShellForLoopAdvance(SHELL_SCRIPT_RECORD& script, SHELL_FOR_LOOP_INFO& loop, bool is_first_turn) {
  if (loop.Step == 0) {
    if (is_first_turn) loop.NextItem = 0;
    if (loop.NextItem == loop.Set.size()) return false;
    TRY(ForSetVariable(script, loop.LoopVariable, loop.Set[loop.NextItem]));
    ++loop.NextItem;
    return true;
  }
  const INTN next = NextNumber(loop, is_first_turn);
  CHAR16 digits[24];
  TRY(ForSetVariable(script, loop.LoopVariable, DecimalText(digits, next)));
  loop.Current = next;
  return !ShellForLoopEnds(loop, true);
}

SHELL_SCRIPT_RECORD* ShellCommandCurrentScript() { return gShellScriptStack; }

RunningScript::RunningScript(SHELL_SCRIPT_RECORD& script) { script.Caller = std::exchange(gShellScriptStack, &script); }

RunningScript::~RunningScript() { gShellScriptStack = gShellScriptStack->Caller; }

bool ShellCommandGetEcho() { return gShellEchoOn; }

void ShellCommandSetEcho(bool is_on) { gShellEchoOn = is_on; }

void ShellCommandRequestExit(bool script_only, UINT64 exit_code) {
  if (script_only && gShellExitPending == PendingExit::kShell) return;
  gShellExitPending = script_only ? PendingExit::kScript : PendingExit::kShell;
  gShellExitCode = exit_code;
}

bool ShellCommandExitRequested() { return gShellExitPending != PendingExit::kNone; }

bool ShellCommandGetScriptExit() { return gShellExitPending == PendingExit::kScript; }

UINT64 ShellCommandExitStatus() { return gShellExitCode; }

std::optional<UINT64> ShellCommandTakeScriptExit() {
  if (!ShellCommandGetScriptExit()) return std::nullopt;
  gShellExitPending = PendingExit::kNone;
  return std::exchange(gShellExitCode, 0);
}

void ShellCommandResetSwitches() {
  gShellEchoOn = true;
  gShellExitPending = PendingExit::kNone;
}

}  // namespace shell

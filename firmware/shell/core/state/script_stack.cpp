#include "shell/core/state/script_stack.h"

#include "lib/base/text.h"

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

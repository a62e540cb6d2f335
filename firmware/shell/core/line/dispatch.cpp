#include "shell/core/line/dispatch.h"

#include "lib/base/tables.h"
#include "lib/base/text.h"
#include "shell/core/line/arguments.h"
#include "shell/core/line/images.h"
#include "shell/core/line/scanner.h"
#include "shell/core/protocol/paths.h"
#include "shell/core/scripts/runner.h"
#include "shell/core/state/commands.h"
#include "shell/core/state/print.h"
#include "shell/core/state/script_stack.h"
#include "shell/core/state/variables.h"

namespace shell {
namespace {

constexpr TextView kScriptExtension = u".NSH";
constexpr TextView kProgramExtensions = u".NSH;.EFI";

enum SHELL_OPERATION_TYPE {
  OperationInternal,
  OperationScript,
  OperationApplication,
  OperationMappingChange,
  OperationNotFound,
};

struct Operation {
  SHELL_OPERATION_TYPE type;
  String name;  // the command's first word, or the file that it names; empty for an internal command
  const SHELL_COMMAND_RECORD* command = nullptr;  // a registered one, found already
};

// Commands come before files, and a bare name before that with an extension.
Result<Operation> ShellGetOperationType(TextView command) {
  const TextView written = WordScanner(command).Next().ValueOr({});
  if (const SHELL_COMMAND_RECORD* registered = ShellCommandFindRegistered(written)) {
    return Operation{OperationInternal, {}, registered};
  }
  String word = TRY(WordText(written));
  if (word.empty()) return Operation{OperationNotFound, {}};
  if (const SHELL_COMMAND_RECORD* registered = ShellCommandFindRegistered(word)) {
    return Operation{OperationInternal, {}, registered};
  }
  if (TRY(ShellCommandLookUpDynamic(word)) != nullptr) return Operation{OperationInternal, {}};
  if (word.back() == u':') {
    const bool is_mapping = word.View().find_first_of(u": ") == word.size() - 1;
    return Operation{is_mapping ? OperationMappingChange : OperationNotFound, std::move(word)};
  }
  Result<String> file = ShellLibFindFileOnPathExt(word, kProgramExtensions);
  if (file.Status() == EFI_OUT_OF_RESOURCES) return Error(file.Status());
  if (!file) return Operation{OperationNotFound, std::move(word)};
  const bool is_script = file->size() > kScriptExtension.size() && EndsWithNoCase(*file, kScriptExtension);
  return Operation{is_script ? OperationScript : OperationApplication, *std::move(file)};
}

void ReportNotRecognized(TextView word) {
  PrintMessage(msg::kNotRecognized, word);
  Ignore(ShellSetLastError(SHELL_NOT_FOUND));
}

Result<void> ShellChangeMapping(const String& mapping) {
  const Result<void> changed = gShellInfoObject.NewEfiShellProtocol->SetCurDir(nullptr, mapping.CStr());
  // A lack of memory says nothing of the mapping.
  if (changed.Status() == EFI_OUT_OF_RESOURCES) return Reported(changed);
  if (!changed) PrintMessage(msg::kInvalidMapping, mapping);
  return changed;
}

bool ShellIsScriptOnlyCommand(TextView name) {
  const ScriptTag tag = ScriptTagOf(name);
  return tag != ScriptTag::kNone && tag != ScriptTag::kLabel;
}

// Without them a script would go on with the wrong arguments, or past its end.
bool StepsScript(TextView name) { return EqualsNoCase(name, u"shift") || EqualsNoCase(name, u"exit"); }

// What the outcome of the command that `name` called makes of its line.
Result<UINT64> LineResultOf(TextView name, const CommandOutcome& outcome) {
  if (outcome.affects_last_error) Ignore(ShellSetLastError(outcome.status));
  if (outcome.status == SHELL_SUCCESS) return 0;

  // A script goes on after a command that failed, unless that was to steer it or was aborted.
  const bool is_aborted_script = outcome.status == SHELL_ABORTED && ShellCommandCurrentScript() != nullptr;
  const bool steers = ShellIsScriptOnlyCommand(name) || (outcome.status == SHELL_OUT_OF_RESOURCES && StepsScript(name));
  if (!ShellCommandExitRequested() && (is_aborted_script || steers)) return Error(EFI_ABORTED);
  return StatusValue(outcome.status | EFI_ERROR_BIT);
}

Result<UINT64> ShellRunInternalCommand(const Operation& operation, ArgumentVector& arguments) {
  const TextView name = arguments.Argc() > 0 ? arguments.Argv()[0] : u"";
  const ScopedArguments lent(*gShellInfoObject.NewShellParametersProtocol, arguments);
  return LineResultOf(name, TRY(ShellCommandDispatch(name, operation.command)));
}

Result<UINT64> RunApplication(TextView file, TextView command) {
  const DevicePath path = TRY(ShellDevicePathFromFilePath(file));
  const Result<EFI_STATUS> ended = ShellExecuteDevicePath(gImageHandle, path, command, nullptr);
  const auto exit_code = static_cast<UINT32>(ended ? *ended : ended.Status());
  Ignore(ShellSetLastError(exit_code));
  TRY(ended.Status());
  return exit_code;
}

Result<UINT64> ShellRunCommandOrFile(const Operation& operation, TextView command, ArgumentVector& arguments) {
  if (operation.type == OperationInternal) return ShellRunInternalCommand(operation, arguments);
  if (operation.type == OperationApplication) return RunApplication(operation.name, command);
  return ShellRunScriptFile(operation.name, command);
}

Error RefuseRedirection(EFI_STRING_ID message, EFI_STATUS status) {
  PrintMessage(message);
  ReportLineFailure(status);
  return Error(status);
}

Result<UINT64> ShellRunWithRedirection(const Operation& operation, TextView line, SPLIT_LIST pipes) {
  const Result<RedirectedCommand> parsed = ParseRedirections(line);
  if (!parsed) {
    const bool is_repeated = parsed.Status() == EFI_NOT_FOUND;
    return RefuseRedirection(is_repeated ? msg::kRedundantRedirection : msg::kCannotRedirect, parsed.Status());
  }

  // A script gets its words as they are written; for the others "^#" has done its duty.
  TextView command = parsed->command;
  String unescaped;
  if (operation.type != OperationScript && HasAnyOf<kEscape>(command)) {
    TRY(Reported(unescaped.Assign(command)));
    DropCaretsBefore(unescaped, u'#');
    command = unescaped;
  }
  // Before anything is opened, so that a command that cannot run empties no file.
  ArgumentVector arguments = TRY(Reported(ShellParamsSplitCommandLine(command)));

  ScopedRedirection redirection(*gShellInfoObject.NewShellParametersProtocol);
  if (const Result<void> applied = redirection.ShellRedirectStdHandles(*parsed, pipes); !applied) {
    return RefuseRedirection(msg::kCannotRedirect, applied.Status());
  }
  Result<UINT64> ran = Reported(ShellRunCommandOrFile(operation, command, arguments));
  // Output that could not all be written has left its file as it was, and the command has failed as if by itself.
  if (const Result<void> finished = redirection.Finish(); !finished && ran) {
    ReportLineFailure(finished.Status());
    Ignore(ShellSetLastError(static_cast<UINT32>(finished.Status())));
    return StatusValue(finished.Status());
  }
  return ran;
}

}  // namespace

Result<UINT64> ShellRunCommand(TextView command, SPLIT_LIST pipes) {
  const Operation operation = TRY(Reported(ShellGetOperationType(command)));
  switch (operation.type) {
    case OperationNotFound: ReportNotRecognized(operation.name); return StatusValue(EFI_NOT_FOUND);
    case OperationMappingChange: TRY(ShellChangeMapping(operation.name)); return 0;
    default: return ShellRunWithRedirection(operation, command, pipes);
  }
}

Result<UINT64> ShellRunRegisteredCommand(const SHELL_COMMAND_RECORD& registered, TextView command) {
  return ShellRunWithRedirection({OperationInternal, {}, &registered}, command, {});
}

Result<UINT64> ShellRunUnredirected(const SHELL_COMMAND_RECORD& registered, TextView command, ArgumentVector* kept,
                                    ArgumentVector* scratch) {
  ArgumentVector split;
  ArgumentVector& arguments = kept != nullptr ? *kept : scratch != nullptr ? *scratch : split;
  if (&arguments != kept || arguments.Argc() == 0) TRY(Reported(ShellParamsSplitCommandLineInto(arguments, command)));
  return Reported(ShellRunInternalCommand({OperationInternal, {}, &registered}, arguments));
}

std::optional<Result<UINT64>> ShellRunPlainWords(const SHELL_COMMAND_RECORD& registered, TextView name,
                                                 std::span<const TextView> words) {
  const std::optional<SHELL_STATUS> status = RunPlainCommand(*registered.set, *registered.command, words);
  if (!status) return std::nullopt;
  return Reported(LineResultOf(name, {*status, registered.command->affects_last_error}));
}

Result<void> ShellVerifyPipeSegment(TextView command) {
  const Operation operation = TRY(Reported(ShellGetOperationType(command)));
  if (operation.type != OperationNotFound) return {};
  ReportNotRecognized(operation.name);
  return Error(EFI_NOT_FOUND);
}

void ReportLineFailure(EFI_STATUS status) {
  const SHELL_SCRIPT_RECORD* script = ShellCommandCurrentScript();
  if (script != nullptr && !script->IsAtEnd()) {
    PrintMessage(msg::kScriptError, status, script->CurrentLineNumber());
  } else {
    PrintMessage(msg::kCommandError, status);
  }
}

}  // namespace shell

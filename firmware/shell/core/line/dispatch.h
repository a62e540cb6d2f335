// Running one expanded command: a registered or dynamic one, a script, an application, or a change of mapping.
#pragma once

#include "shell/core/line/arguments.h"
#include "shell/core/line/redirection.h"
#include "shell/core/state/commands.h"

namespace shell {

// The result is that of ShellRunLineStatus.
Result<UINT64> ShellRunCommand(TextView command, SPLIT_LIST pipes);

// The same for a command, outside a pipe, whose first word is known to name that registered one.
Result<UINT64> ShellRunRegisteredCommand(const SHELL_COMMAND_RECORD& registered, TextView command);
// The same for a command with no redirection or caret: nothing is redirected, and no command leaves a standard handle
// changed, so none is kept to be put back. Its words are split into `kept` unless that holds them already; a caller
// keeps them only for a command that changes none of them. Without `kept` they are split into `scratch`, if given.
Result<UINT64> ShellRunUnredirected(const SHELL_COMMAND_RECORD& registered, TextView command,
                                    ArgumentVector* kept = nullptr, ArgumentVector* scratch = nullptr);

// The same for a command whose words need no split, each terminated: its first, `name`, names `registered`, and its
// line holds no quote, caret, redirection, bar, help flag or blank but the blanks that cut the words apart. Nothing,
// with nothing done, when the command wants its words parsed.
std::optional<Result<UINT64>> ShellRunPlainWords(const SHELL_COMMAND_RECORD& registered, TextView name,
                                                 std::span<const TextView> words);

// EFI_NOT_FOUND, which has been reported, unless the command's first word names something.
Result<void> ShellVerifyPipeSegment(TextView command);

// Tells why a line failed, and in a script which.
void ReportLineFailure(EFI_STATUS status);

// Passes a result on, and reports it if it is a failure.
template <typename T>
Result<T> Reported(Result<T> result) {
  if (!result.Ok()) ReportLineFailure(result.Status());
  return result;
}

}  // namespace shell

// Running one expanded command: a registered or dynamic one, a script, an application, or a change of mapping.
#pragma once

#include "shell/core/line/redirection.h"
#include "shell/core/state/commands.h"

namespace shell {

// The result is that of ShellRunLineStatus.
Result<UINT64> ShellRunCommand(TextView command, SPLIT_LIST pipes);

// The same for a command, outside a pipe, whose first word is known to name that registered one.
Result<UINT64> ShellRunRegisteredCommand(const SHELL_COMMAND_RECORD& registered, TextView command);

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

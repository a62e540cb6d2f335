// How an image reaches the running shell: the two protocols that the rest of this library works through.
#pragma once

#include <optional>

#include "lib/base/result.h"
#include "lib/base/string.h"
#include "uefi/shell.h"

// Null while the library is unbound.
inline constinit EFI_SHELL_PROTOCOL* gShellLibProtocol = nullptr;
inline constinit EFI_SHELL_PARAMETERS_PROTOCOL* gShellLibParameters = nullptr;

// Drops the binding and makes it anew: the parameters from this image's handle, the shell from there or else from any
// handle. EFI_NOT_FOUND, and no binding, unless both are there.
Result<void> ShellLibInitialize();
void ShellLibDestructor();

// Whether the operator has pressed CTRL-C since the last call: one break is reported once.
bool ShellLibIsBreakRequested();
// EFI_ABORTED from a break on until the command ends, whoever saw the break first. Long work calls TRY(CheckBreak()).
Result<void> CheckBreak();

// Spans one command, which begins with no break on record.
class BreakScope {
 public:
  BreakScope();
  BreakScope(const BreakScope&) = delete;
  BreakScope& operator=(const BreakScope&) = delete;
  ~BreakScope();

 private:
  bool outer_break_;
};

// The texts that these two return are the shell's. They are terminated, and last until the command line has run.
std::optional<TextView> ShellLibGetEnv(TextView name);
// Of the shell, or of one mapping. The root is "FS0:", without a backslash.
std::optional<TextView> ShellLibGetCurDir(TextView mapping = {});

// An empty value deletes the variable.
Result<void> ShellLibSetEnv(TextView name, TextView value, bool is_volatile);
// The same for texts that are terminated already, as a command's words are: a long value is not copied on the way.
Result<void> ShellLibSetEnvTerminated(const CHAR16* name, const CHAR16* value, bool is_volatile);

void ShellLibSetPageBreak(bool is_on);

bool IsScriptRunning();

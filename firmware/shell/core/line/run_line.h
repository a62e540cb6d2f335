// The way of a command line, be it typed, a script's or handed to Execute:
//
//   cut the comment, and expand aliases and variables    expansion.h
//   split at the bars, and join the commands by pipes    run_line.cpp
//   find what the first word names                       dispatch.h
//   take off the redirections, and split into words      operators.h, arguments.h
//   redirect, and run it                                 redirection.h, dispatch.h
#pragma once

#include "lib/base/string.h"
#include "shell/core/state/commands.h"

namespace shell {

// A failure is that of the line itself, has been reported, and ends a script. What the line ran may have failed without
// that: the value is its exit code. That is a command's result as a status, the low 32 bits of an application's, the
// code of a script's "exit /b", or EFI_NOT_FOUND when the first word names nothing.
Result<UINT64> ShellRunLineStatus(TextView line);

// The same for a line, trimmed and without its comment and pipe bars, whose first word, with a blank or the end behind
// it, names `registered`: no alias can then take its place, and no variable. With `expands` false its variables are
// known to leave it as it is.
Result<UINT64> ShellRunLineOfCommand(const SHELL_COMMAND_RECORD& registered, TextView line, bool expands);

inline Result<void> ShellRunLine(TextView line) { return ShellRunLineStatus(line).Status(); }

}  // namespace shell

// The way of a command line, be it typed, a script's or handed to Execute:
//
//   cut the comment, and expand aliases and variables    expansion.h
//   split at the bars, and join the commands by pipes    run_line.cpp
//   find what the first word names                       dispatch.h
//   take off the redirections, and split into words      operators.h, arguments.h
//   redirect, and run it                                 redirection.h, dispatch.h
#pragma once

#include "lib/base/string.h"
#include "shell/core/line/arguments.h"
#include "shell/core/state/commands.h"

namespace shell {

// A failure is that of the line itself, has been reported, and ends a script. What the line ran may have failed without
// that: the value is its exit code. That is a command's result as a status, the low 32 bits of an application's, the
// code of a script's "exit /b", or EFI_NOT_FOUND when the first word names nothing.
Result<UINT64> ShellRunLineStatus(TextView line);

struct LineOfCommand {
  bool expands = true;   // false when its variables are known to leave it as it is
  bool is_flow = false;  // it names one of the script's flow commands
  // Where a flow command's words are kept from one run of the line to the next, when its variables leave it as it is.
  ArgumentVector* kept_words = nullptr;
  // Where the expanded line and its words are put otherwise, if given, so that a line run again needs no new blocks.
  // Neither may hold the line itself.
  String* scratch_line = nullptr;
  ArgumentVector* scratch_words = nullptr;
};

// The same for a line, trimmed and without its comment and pipe bars, whose first word, with a blank or the end behind
// it, names `registered`: no alias can then take its place, and no variable.
Result<UINT64> ShellRunLineOfCommand(const SHELL_COMMAND_RECORD& registered, TextView line, LineOfCommand how);

inline Result<void> ShellRunLine(TextView line) { return ShellRunLineStatus(line).Status(); }

}  // namespace shell

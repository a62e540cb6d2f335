// What becomes of a line's text before it is split: aliases, variables, and the request for help.
#pragma once

#include "lib/base/string.h"

namespace shell {

// Variables can name each other, and so double a line again and again. Growing beyond this is EFI_BAD_BUFFER_SIZE.
inline constexpr size_t kMaxLineLength = 1 << 20;

// Whether the line is one registered command, with nothing in it for the functions below to change.
bool IsPlainCommand(TextView line);

// Replaces the alias that begins each command of the line, and then the variables.
Result<String> ShellExpandCommandLine(TextView line);

// The same for a line without bars whose first word, with a blank or the end behind it, names a registered command:
// no alias takes its place, so only the variables are replaced.
Result<String> ShellExpandCommandVariables(TextView line);
// The same into `expanded`, whose memory serves again.
Result<void> ShellExpandCommandVariablesInto(String& expanded, TextView line);

// Replaces each "%name%", in the order in which the variables were defined, so that a value may name a later variable;
// then the running script's loop variables. Names that are not set vanish, and "^%" becomes "%".
Result<void> ShellExpandVariables(String& line);

// Puts "help " in front of a command that has a word beginning with "-?".
Result<void> ShellHelpRewrite(String& command);

}  // namespace shell

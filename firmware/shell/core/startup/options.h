// The shell's own command line.
#pragma once

#include "shell/core/state/core_state.h"

namespace shell {

// The image's load options, or without any the variable "ShellOpt".
struct StartupLine {
  String text;
  bool is_stored = false;  // it is the variable's
};
Result<StartupLine> ReadStartupLine();

// Options come first. The first other word, but for the image's own name in front, is the file to run, and the rest
// is that file's. EFI_INVALID_PARAMETER, which has been reported, for an unknown option or a quote that is not closed.
Result<StartupSettings> ShellParseStartupOptions(const StartupLine& line);

}  // namespace shell

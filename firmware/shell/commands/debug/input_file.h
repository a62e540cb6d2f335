// A file that a command reads, which may lie anywhere on the search path.
#pragma once

#include "lib/shell/command.h"
#include "lib/shell/files.h"

namespace shell::debug1 {

struct InputFile {
  String name;  // as found
  ShellFile file;
};

// A failure has been announced.
Result<InputFile> OpenInput(Invocation& call, TextView name);

}  // namespace shell::debug1

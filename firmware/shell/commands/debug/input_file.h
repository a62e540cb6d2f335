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

// The same in two steps, for a command that has more to check between them. `name` is the one that the user typed.
Result<String> FindInput(Invocation& call, TextView name);
Result<InputFile> OpenFoundInput(Invocation& call, String found, TextView name);

}  // namespace shell::debug1

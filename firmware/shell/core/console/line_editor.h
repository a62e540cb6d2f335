// The line editor behind the standard input: editing in place, history, completion and scrolling back.
#pragma once

#include "lib/base/string.h"

namespace shell {

// Reads a line from the console, of at most `longest` characters and no more than fits on the screen, and adds it to
// the history. EFI_END_OF_FILE when the console is a file that has run out.
Result<String> ShellStdInRead(size_t longest);

}  // namespace shell

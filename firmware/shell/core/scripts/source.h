// From a script file's bytes to its lines, and from a line to the text that runs.
#pragma once

#include "lib/base/bytes.h"
#include "shell/core/state/script_stack.h"

namespace shell {

// Fills the record's Source, which takes the bytes, and Lines. The bytes are UCS-2 behind a byte-order mark, else
// ASCII. Lines that are empty or only a comment are left out.
Result<void> LoadScriptLines(SHELL_SCRIPT_RECORD& script, Bytes bytes);

// Sets `text` to a line with "^:" as ":" and "%0" to "%9" as the script's words, also behind a caret. A missing word
// gives a pair of quotes, except that "%0" stays.
Result<void> SubstituteScriptArguments(String& text, TextView line, std::span<const String> words);

}  // namespace shell

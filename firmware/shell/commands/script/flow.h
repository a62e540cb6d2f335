// What the flow commands share: finding lines in the running script, and saying that one is missing.
#pragma once

#include <optional>

#include "shell/commands/script/level1.h"
#include "shell/core/state/script_stack.h"

namespace shell::level1 {

// The descriptor of a command that only scripts may use, and that reads its words itself.
constexpr Command FlowCommand(TextView name, TextView refuses_as, Result<void> (*run)(Invocation&), EFI_STRING_ID help,
                              ArgumentCount arguments = {}) {
  return {.name = name,
          .run = run,
          .help = Level1Help(help),
          .arguments = arguments,
          .syntax = CommandSyntax::kWords,
          .affects_last_error = false,
          .script_only = refuses_as};
}

enum class Direction { kForward, kBackward };

// From the current line, the `close` that ends the block it is in. Blocks that an `open` begins on the way are passed.
// The answer is kept for the next time that the line asks.
std::optional<size_t> Level1FindTag(SHELL_SCRIPT_RECORD& script, Direction direction, ScriptTag close, ScriptTag open);

// Where the true branch of the current line's "if" ends.
std::optional<size_t> FindElseOrEndIf(SHELL_SCRIPT_RECORD& script);

// A label with its colon: the next below the current line, or else the first above it. A label in a loop can be seen
// only from within that loop. The line keeps the answer for the label that it asked for last.
std::optional<size_t> FindLabel(SHELL_SCRIPT_RECORD& script, TextView label);

Error NoMatching(Invocation& call, SHELL_STATUS status, TextView missing, TextView statement);

}  // namespace shell::level1

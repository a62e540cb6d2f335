// The texts that the shell protocol hands out stay the shell's, and last until the line that asked for them has run.
#pragma once

#include "shell/core/state/core_state.h"

namespace shell {

// Keeps a text until the innermost KeptStringScope ends. Null for a failure, be it the argument's or for want of
// memory.
const CHAR16* ShellAddToFreeList(Result<String> text);

// Spans one line. What an enclosing line was handed stays.
class KeptStringScope {
 public:
  KeptStringScope() = default;
  KeptStringScope(const KeptStringScope&) = delete;
  ~KeptStringScope() { gShellInfoObject.FreeAtPromptList.Truncate(kept_before_); }

 private:
  size_t kept_before_ = gShellInfoObject.FreeAtPromptList.size();
};

}  // namespace shell

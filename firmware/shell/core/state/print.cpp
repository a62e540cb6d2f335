#include "shell/core/state/print.h"

#include "shell/core/state/variables.h"

namespace shell {

void PrintPrompt() {
  const SHELL_ENV_CACHE_NODE* directory = ShellEnvCacheGet(u"cwd");
  if (directory != nullptr && directory->Val.size() > 1) {
    PrintMessage(msg::kDirectoryPrompt, directory->Val);
  } else {
    PrintMessage(msg::kShellPrompt);
  }
}

}  // namespace shell

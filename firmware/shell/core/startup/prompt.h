// The interactive shell: prompt, read a line, run it.
#pragma once

namespace shell {

// Until an exit is requested, or the input has ended.
void ShellPromptLoop();

}  // namespace shell

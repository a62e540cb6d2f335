// The shell core's own messages.
#pragma once

#include "lib/shell/print.h"
#include "shell/core/messages.h"
#include "shell/core/state/core_state.h"

namespace shell {

inline HiiText CoreText(EFI_STRING_ID id) { return {gShellInfoObject.HiiHandle, id}; }

void PrintMessage(EFI_STRING_ID id, const auto&... arguments) { ShellLibPrintHii(CoreText(id), arguments...); }

// The current directory, or "Shell> " without one.
void PrintPrompt();

}  // namespace shell

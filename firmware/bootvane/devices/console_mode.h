// Setup pages are drawn in a mode of their own; an operating system gets the mode that the console had at first.
#pragma once

#include "lib/base/result.h"

namespace bootvane {

enum class ConsoleUse : UINT8 { kBoot, kSetup };

// Notes the present mode as that for booting, and the configured one as that for setup.
void RecordConsoleModes();

// EFI_UNSUPPORTED, with nothing changed, if the console has no graphics or no such mode.
Result<void> SwitchConsoleMode(ConsoleUse use);

}  // namespace bootvane

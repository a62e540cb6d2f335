// Starting what load options name. lib/load_option reads and writes the options themselves.
#pragma once

#include "lib/load_option/store.h"

namespace bootvane {

struct BootOutcome {
  // What the image returned, which may be a warning, or why it did not start.
  EFI_STATUS status = EFI_SUCCESS;
  Bytes exit_data = {};
};

// Boots an option, which need not be a stored one, and returns if the image does. It expands short-form paths and falls
// back on the default file of removable media. The option's path changes if it names the shell and that has moved.
BootOutcome BootLoadOption(LOAD_OPTION_RECORD& option);

// Starts the active ones, and then reconnects all controllers if any of them asks for that.
void StartDriverOptions(std::span<LOAD_OPTION_RECORD> options);

}  // namespace bootvane

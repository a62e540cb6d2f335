// Finding a command's help page.
#pragma once

#include "shell/core/protocol/man_page.h"

namespace shell {

// Looks among the registered and dynamic commands, then for "<command>.man" on the search path and at the root of the
// shell's own device, then in the strings of "<command>.efi" on the search path.
Result<String> ShellGetHelpText(TextView command, SectionList sections);

}  // namespace shell

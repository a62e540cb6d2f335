// Aliases: UEFI variables that are named by the alias in lower case and hold the command text.
#pragma once

#include "shell/core/state/text_variable.h"

namespace shell {

// EFI_NOT_FOUND when there is no such alias.
Result<TextVariable> ShellAliasRead(TextView alias);
// Defines or replaces an alias, built-in or not. A failure leaves the old one.
Result<void> ShellAliasStore(TextView command, TextView alias, bool is_volatile);

}  // namespace shell

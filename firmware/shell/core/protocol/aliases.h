// Aliases: UEFI variables that are named by the alias in lower case and hold the command text.
#pragma once

#include "shell/core/state/text_variable.h"

namespace shell {

inline constexpr EFI_GUID SHELL_ALIAS_VENDOR_GUID = "5e53d8e9-9283-4132-b40c-8323c4e9032f"_guid;

// EFI_NOT_FOUND when there is no such alias.
Result<TextVariable> ShellAliasRead(TextView alias);
// Defines or replaces an alias, built-in or not. A failure leaves the old one.
Result<void> ShellAliasStore(TextView command, TextView alias, bool is_volatile);

// Both refuse built-in aliases, and an alias that exists unless it may be replaced, with EFI_ACCESS_DENIED.
Result<void> ShellAliasDefine(TextView command, TextView alias, bool may_replace, bool is_volatile);
Result<void> ShellAliasDelete(TextView alias);

// Every name, each followed by a semicolon.
Result<String> ShellAliasList();

}  // namespace shell

// The commands that the shell knows: those of its own sets, and the dynamic ones that other images publish. Names are
// compared without regard to case.
#pragma once

#include <span>

#include "lib/shell/command.h"
#include "uefi/collation.h"

namespace shell {

// Set by CommandInit.
extern EFI_UNICODE_COLLATION_PROTOCOL* gShellCollation;

// EFI_DEVICE_ERROR when the firmware has no collation protocol.
Result<void> CommandInit();
Result<void> CommandLibConstructor();
// Empties the registries, the mappings and the paths of open files.
void CommandLibDestructor();

struct SHELL_COMMAND_RECORD {
  const CommandSet* set;
  const Command* command;
};

// Both must last. EFI_UNSUPPORTED when the set's support level is above the build's; EFI_ALREADY_STARTED for a name
// that is known.
Result<void> ShellCommandRegister(const CommandSet& set, const Command& command);

// Sorted by name.
std::span<const SHELL_COMMAND_RECORD> ShellCommandList();
// The profiles of the registered sets, as in ";Driver1;Debug1;".
TextView ShellCommandProfiles();

// Both give null when there is none. Dynamic commands come and go, so each call searches the handles anew.
const SHELL_COMMAND_RECORD* ShellCommandFindRegistered(TextView name);
EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL* ShellCommandFindDynamic(TextView name);
// The same, but EFI_OUT_OF_RESOURCES when the search cannot be made: a command must not pass for unknown for that.
Result<EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL*> ShellCommandLookUpDynamic(TextView name);

inline bool ShellCommandIsRegistered(TextView name) { return ShellCommandFindRegistered(name) != nullptr; }
inline bool ShellCommandIsDynamic(TextView name) { return ShellCommandFindDynamic(name) != nullptr; }
inline bool ShellCommandIsKnown(TextView name) { return ShellCommandIsRegistered(name) || ShellCommandIsDynamic(name); }

struct CommandOutcome {
  SHELL_STATUS status;
  bool affects_last_error;
};

// Runs a command on the words of the shell's parameters. EFI_NOT_FOUND when it is not known. A caller that has found
// the registered command of that name already may hand it over.
Result<CommandOutcome> ShellCommandDispatch(TextView name, const SHELL_COMMAND_RECORD* known = nullptr);

// A command's help page; a dynamic command's in English. EFI_NOT_FOUND when there is none.
Result<String> ShellCommandHelpText(TextView name);
// None unless the command is registered.
std::optional<TextView> ShellCommandManFileName(TextView name);

// The built-in aliases, which start-up defines. The texts must last.
Result<void> ShellCommandAddAlias(const CommandAlias& alias);
// Sorted by alias.
std::span<const CommandAlias> ShellCommandAliasList();
// Whether the name is a built-in alias, or the command of one.
bool ShellCommandIsAlias(TextView name);

}  // namespace shell

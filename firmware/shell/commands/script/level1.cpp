/*
 * Gathers the script commands, their texts and their usage messages in one constant descriptor,
 * and hands it to the shell's registration. The constructor registers the set, and the destructor
 * passes the same descriptor to have its strings uninstalled.
 */
#include "shell/commands/script/level1.h"

#include "shell/commands/registration.h"
#include "shell/commands/script/messages.h"

namespace shell::level1 {

// A command defined in its own source joins the set only by being listed here.
constexpr const Command* kCommands[] = {
    SHELL_COMMAND(kStall), SHELL_COMMAND(kFor),  SHELL_COMMAND(kGoto),  SHELL_COMMAND(kIf),     SHELL_COMMAND(kShift),
    SHELL_COMMAND(kExit),  SHELL_COMMAND(kElse), SHELL_COMMAND(kEndIf), SHELL_COMMAND(kEndFor),
};

constexpr EFI_GUID LEVEL1_COMMANDS_PACKAGE_LIST_GUID = "dec5daa4-6781-4820-9c63-a7b0e4f1db31"_guid;

// Kept apart from the constant descriptor, which holds just its address, so that the handle can
// still be written at run time.
constinit EFI_HII_HANDLE gLevel1StringPack = nullptr;

constexpr CommandSet kCommandSet = {
    .package_list = LEVEL1_COMMANDS_PACKAGE_LIST_GUID,
    .packages = &msg::kPackages,
    .strings = &gLevel1StringPack,
    .man_file = u"ShellCommands",
    .support_level = 1,
    .usage = {.unknown_flag = msg::kUnknownFlag,
              .too_few = msg::kTooFewArguments,
              .too_many = msg::kTooManyArguments,
              .invalid_argument = msg::kInvalidArgument,
              .out_of_memory = msg::kOutOfMemory,
              .script_only = msg::kScriptOnly},
    .commands = kCommands,
};

}  // namespace shell::level1

Result<void> shell::Level1CommandsConstructor() { return RegisterCommandSet(level1::kCommandSet); }

void shell::Level1CommandsDestructor() { UninstallCommandStrings(level1::kCommandSet); }

#include "shell/commands/console/level3.h"

#include "shell/commands/console/messages.h"
#include "shell/commands/registration.h"

namespace shell::level3 {

constexpr const Command* kCommands[] = {
    SHELL_COMMAND(kType), SHELL_COMMAND(kTouch), SHELL_COMMAND(kVer),    SHELL_COMMAND(kAlias), SHELL_COMMAND(kCls),
    SHELL_COMMAND(kEcho), SHELL_COMMAND(kPause), SHELL_COMMAND(kGetMtc), SHELL_COMMAND(kHelp),
};

constexpr CommandAlias kAliases[] = {{u"type", u"cat"}};

constexpr EFI_GUID LEVEL3_COMMANDS_PACKAGE_LIST_GUID = "4344558d-4ef9-4725-b1e4-3376e8d6974f"_guid;

constinit EFI_HII_HANDLE gLevel3StringPack = nullptr;

constexpr CommandSet kCommandSet = {
    .package_list = LEVEL3_COMMANDS_PACKAGE_LIST_GUID,
    .packages = &msg::kPackages,
    .strings = &gLevel3StringPack,
    .man_file = u"ShellCommands",
    .support_level = 3,
    .usage = {.unknown_flag = msg::kUnknownFlag,
              .too_few = msg::kTooFewArguments,
              .too_many = msg::kTooManyArguments,
              .invalid_argument = msg::kInvalidArgument,
              .out_of_memory = msg::kOutOfMemory,
              .script_only = msg::kScriptOnly},
    .commands = kCommands,
    .aliases = kAliases,
};

}  // namespace shell::level3

Result<void> shell::Level3CommandsConstructor() { return RegisterCommandSet(level3::kCommandSet); }

void shell::Level3CommandsDestructor() { UninstallCommandStrings(level3::kCommandSet); }

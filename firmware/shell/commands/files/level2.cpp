#include "shell/commands/files/level2.h"

#include "shell/commands/files/messages.h"
#include "shell/commands/registration.h"

namespace shell::level2 {

constexpr const Command* kCommands[] = {
    SHELL_COMMAND(kAttrib), SHELL_COMMAND(kCd),    SHELL_COMMAND(kCp),   SHELL_COMMAND(kLoad),
    SHELL_COMMAND(kMap),    SHELL_COMMAND(kMkDir), SHELL_COMMAND(kMv),   SHELL_COMMAND(kParse),
    SHELL_COMMAND(kReset),  SHELL_COMMAND(kSet),   SHELL_COMMAND(kLs),   SHELL_COMMAND(kRm),
    SHELL_COMMAND(kVol),    SHELL_COMMAND(kDate),  SHELL_COMMAND(kTime), SHELL_COMMAND(kTimeZone),
};

constexpr CommandAlias kAliases[] = {
    {u"rm", u"del"},     {u"ls", u"dir"}, {u"cp", u"copy"}, {u"mkdir", u"md"},  {u"cd ..", u"cd.."},
    {u"cd \\", u"cd\\"}, {u"mv", u"ren"}, {u"mv", u"move"}, {u"map", u"mount"},
};

constexpr EFI_GUID LEVEL2_COMMANDS_PACKAGE_LIST_GUID = "f95a7ccc-4c55-4426-a7b4-dc8961950bae"_guid;

constinit EFI_HII_HANDLE gLevel2StringPack = nullptr;

constexpr CommandSet kCommandSet = {
    .package_list = LEVEL2_COMMANDS_PACKAGE_LIST_GUID,
    .packages = &msg::kPackages,
    .strings = &gLevel2StringPack,
    .man_file = u"ShellCommands",
    .support_level = 2,
    .usage = {.unknown_flag = msg::kUnknownFlag,
              .too_few = msg::kTooFewArguments,
              .too_many = msg::kTooManyArguments,
              .missing_value = msg::kMissingValue,
              .invalid_argument = msg::kInvalidArgument,
              .out_of_memory = msg::kOutOfMemory},
    .commands = kCommands,
    .aliases = kAliases,
};

}  // namespace shell::level2

Result<void> shell::Level2CommandsConstructor() { return RegisterCommandSet(level2::kCommandSet); }

void shell::Level2CommandsDestructor() { UninstallCommandStrings(level2::kCommandSet); }

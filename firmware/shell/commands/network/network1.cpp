#include "shell/commands/network/network1.h"

#include "shell/commands/network/messages.h"
#include "shell/commands/registration.h"

namespace shell::network1 {

constexpr const Command* kCommands[] = {SHELL_COMMAND(kPing), SHELL_COMMAND(kIfconfig)};

constexpr EFI_GUID NETWORK1_COMMANDS_PACKAGE_LIST_GUID = "f3d301bb-f4a5-45a8-b0b7-fa999c6237ae"_guid;

constinit EFI_HII_HANDLE gNetwork1StringPack = nullptr;

constexpr CommandSet kCommandSet = {
    .package_list = NETWORK1_COMMANDS_PACKAGE_LIST_GUID,
    .packages = &msg::kPackages,
    .strings = &gNetwork1StringPack,
    .man_file = u"ShellCommands",
    .profile = u"network1",
    .profile_bit = 0x08,
    .usage = {.unknown_flag = msg::kInvalidArgument,
              .too_few = msg::kTooFewArguments,
              .too_many = msg::kTooManyArguments,
              .invalid_argument = msg::kInvalidArgument,
              .out_of_memory = msg::kOutOfMemory},
    .commands = kCommands,
};

}  // namespace shell::network1

Result<void> shell::Network1CommandsConstructor() { return RegisterCommandSet(network1::kCommandSet); }

void shell::Network1CommandsDestructor() { UninstallCommandStrings(network1::kCommandSet); }

#include "shell/commands/driver/driver1.h"

#include "shell/commands/driver/messages.h"
#include "shell/commands/registration.h"
#include "shell/dumps/dumps.h"

namespace shell::driver1 {

constexpr const Command* kCommands[] = {
    SHELL_COMMAND(kConnect),   SHELL_COMMAND(kDevices), SHELL_COMMAND(kOpenInfo), SHELL_COMMAND(kDisconnect),
    SHELL_COMMAND(kReconnect), SHELL_COMMAND(kUnload),  SHELL_COMMAND(kDrvDiag),  SHELL_COMMAND(kDh),
    SHELL_COMMAND(kDrivers),   SHELL_COMMAND(kDevTree), SHELL_COMMAND(kDrvCfg),
};

constexpr EFI_GUID DRIVER1_COMMANDS_PACKAGE_LIST_GUID = "0af0b742-63ec-45bd-8db6-71ad7f2fe8e8"_guid;

constinit EFI_HII_HANDLE gDriver1StringPack = nullptr;

constexpr CommandSet kCommandSet = {
    .package_list = DRIVER1_COMMANDS_PACKAGE_LIST_GUID,
    .packages = &msg::kPackages,
    .strings = &gDriver1StringPack,
    .man_file = u"Driver1Commands",
    .profile = u"Driver1",
    .profile_bit = 0x01,
    .usage = {.unknown_flag = msg::kUnknownFlag,
              .too_few = msg::kTooFewArguments,
              .too_many = msg::kTooManyArguments,
              .missing_value = msg::kMissingValue,
              .invalid_argument = msg::kInvalidArgument,
              .out_of_memory = msg::kOutOfMemory},
    .commands = kCommands,
};

}  // namespace shell::driver1

Result<void> shell::Driver1CommandsConstructor() { return RegisterCommandSet(driver1::kCommandSet); }

void shell::Driver1CommandsDestructor() {
  ReleaseDumpStrings();
  UninstallCommandStrings(driver1::kCommandSet);
}

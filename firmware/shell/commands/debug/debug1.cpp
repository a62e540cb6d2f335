#include "shell/commands/debug/debug1.h"

#include "shell/commands/boot/install1.h"
#include "shell/commands/debug/messages.h"
#include "shell/commands/registration.h"

namespace shell::debug1 {

constexpr const Command* kCommands[] = {
    SHELL_COMMAND(kSetSize),     SHELL_COMMAND(kComp),          SHELL_COMMAND(kMode),    SHELL_COMMAND(kMemMap),
    SHELL_COMMAND(kEfiCompress), SHELL_COMMAND(kEfiDecompress), SHELL_COMMAND(kDmem),    SHELL_COMMAND(kLoadPciRom),
    SHELL_COMMAND(kMm),          SHELL_COMMAND(kSetVar),        SHELL_COMMAND(kSerMode), SHELL_COMMAND(kDmpStore),
    SHELL_COMMAND(kDblk),        SHELL_COMMAND(kEdit),          SHELL_COMMAND(kHexEdit), SHELL_COMMAND(kPci),
    SHELL_COMMAND(kSmbiosView),
};

constexpr CommandAlias kAliases[] = {{u"dmem", u"mem"}};

constexpr EFI_GUID DEBUG1_COMMANDS_PACKAGE_LIST_GUID = "25f200aa-d3cb-470a-bf51-e7d162d22e6f"_guid;

constinit EFI_HII_HANDLE gDebug1StringPack = nullptr;

constexpr CommandSet kCommandSet = {
    .package_list = DEBUG1_COMMANDS_PACKAGE_LIST_GUID,
    .packages = &msg::kPackages,
    .strings = &gDebug1StringPack,
    .man_file = u"Debug1Commands",
    .profile = u"Debug1",
    .profile_bit = 0x02,
    .usage = {.unknown_flag = msg::kUnknownFlag,
              .too_few = msg::kTooFewArguments,
              .too_many = msg::kTooManyArguments,
              .missing_value = msg::kMissingValue,
              .invalid_argument = msg::kInvalidArgument,
              .out_of_memory = msg::kOutOfMemory},
    .commands = kCommands,
    .aliases = kAliases,
};

}  // namespace shell::debug1

Result<void> shell::Debug1CommandsConstructor() {
  TRY(RegisterCommandSet(debug1::kCommandSet));
  const Result<void> registered = BcfgCommandRegister(bcfg::kInDebug1);
  if (!registered) UninstallCommandStrings(debug1::kCommandSet);
  return registered;
}

void shell::Debug1CommandsDestructor() {
  UninstallCommandStrings(debug1::kCommandSet);
  BcfgCommandUnregister();
}

#include "shell/commands/boot/install1.h"

#include "shell/commands/boot/messages.h"
#include "shell/commands/registration.h"

namespace shell::bcfg {

constexpr const Command* kCommands[] = {SHELL_COMMAND(kBcfg)};

constexpr EFI_GUID BCFG_COMMAND_PACKAGE_LIST_GUID = "5f5f605d-1583-4a2d-a6b2-eb12dab4a2b6"_guid;

constinit EFI_HII_HANDLE gBcfgStringPack = nullptr;

constexpr CommandSet InProfile(TextView profile, UINT8 bit) {
  return {
      .package_list = BCFG_COMMAND_PACKAGE_LIST_GUID,
      .packages = &msg::kPackages,
      .strings = &gBcfgStringPack,
      .man_file = u"ShellCommands",
      .profile = profile,
      .profile_bit = bit,
      .usage = {.unknown_flag = msg::kUnknownFlag,
                .too_few = msg::kTooFewArguments,
                .missing_value = msg::kMissingValue,
                .invalid_argument = msg::kInvalidArgument,
                .out_of_memory = msg::kOutOfMemory},
      .commands = kCommands,
  };
}

extern constexpr CommandSet kInDebug1 = InProfile(u"Debug1", 0x02);
constexpr CommandSet kInInstall1 = InProfile(u"Install1", 0x04);

}  // namespace shell::bcfg

namespace shell {

Result<void> BcfgCommandRegister(const CommandSet& in_profile) {
  if (bcfg::gBcfgStringPack != nullptr) return {};
  return RegisterCommandSet(in_profile);
}

void BcfgCommandUnregister() { UninstallCommandStrings(bcfg::kInInstall1); }

// Where a build has the debug set as well, that set has registered bcfg already, and this adds nothing.
Result<void> Install1CommandsConstructor() { return BcfgCommandRegister(bcfg::kInInstall1); }

void Install1CommandsDestructor() { BcfgCommandUnregister(); }

}  // namespace shell

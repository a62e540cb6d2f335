#include "shell/commands/boot/install1.h"

#include "shell/commands/boot/messages.h"
#include "shell/commands/registration.h"
#include "shell/core/state/build_settings.h"

namespace shell::bcfg {

constexpr UINT8 kInstallProfileBit = 0x04;

constexpr const Command* kCommands[] = {SHELL_COMMAND(kBcfg)};

constexpr EFI_GUID BCFG_COMMAND_PACKAGE_LIST_GUID = "5f5f605d-1583-4a2d-a6b2-eb12dab4a2b6"_guid;

constinit EFI_HII_HANDLE gBcfgStringPack = nullptr;

constinit CommandSet gCommandSet = {
    .package_list = BCFG_COMMAND_PACKAGE_LIST_GUID,
    .packages = &msg::kPackages,
    .strings = &gBcfgStringPack,
    .man_file = u"ShellCommands",
    .usage = {.unknown_flag = msg::kUnknownFlag,
              .too_few = msg::kTooFewArguments,
              .missing_value = msg::kMissingValue,
              .invalid_argument = msg::kInvalidArgument,
              .out_of_memory = msg::kOutOfMemory},
    .commands = kCommands,
};

}  // namespace shell::bcfg

namespace shell {

Result<void> BcfgCommandRegister(TextView profile) {
  if (bcfg::gBcfgStringPack != nullptr) return {};
  bcfg::gCommandSet.profile = profile;
  return RegisterCommandSet(bcfg::gCommandSet);
}

void BcfgCommandUnregister() { UninstallCommandStrings(bcfg::gCommandSet); }

Result<void> Install1CommandsConstructor() {
  if ((kShellProfileMask & bcfg::kInstallProfileBit) == 0) return {};
  return BcfgCommandRegister(u"Install1");
}

void Install1CommandsDestructor() { BcfgCommandUnregister(); }

}  // namespace shell

#include "lib/shell/command.h"

#include "lib/hii/packages.h"
#include "lib/services/protocol.h"
#include "lib/shell/numbers.h"

namespace {

SHELL_STATUS ShellStatusOf(EFI_STATUS status) { return static_cast<SHELL_STATUS>(static_cast<UINT32>(status)); }

}  // namespace

std::span<const TextView> Invocation::Arguments() const {
  const std::span<const TextView> words = options_.Positionals();
  return words.empty() ? words : words.subspan(1);
}

Result<std::optional<TextView>> Invocation::CheckedValue(TextView option) {
  const std::optional<TextView> value = Value(option);
  if (!value && Has(option)) return MissingValue(option);
  return value;
}

Result<UINT64> Invocation::Number(TextView word, bool force_hex) {
  Result<UINT64> number = ShellLibTextToUint64(word, force_hex);
  if (!number) return InvalidArgument(word);
  return number;
}

Result<void> Invocation::Parse(OptionTable table, CommandSyntax syntax) {
  if (syntax == CommandSyntax::kWords) return options_.TakeWords(CommandWords());
  const Result<void> parsed =
      options_.Parse(table, CommandWords(), {.always_allow_numbers = syntax == CommandSyntax::kOptionsAndNumbers});
  if (parsed.Status() != EFI_VOLUME_CORRUPTED) return parsed;
  return Fail(SHELL_INVALID_PARAMETER, set_.usage.unknown_flag, options_.UnknownFlag());
}

Result<void> Invocation::CheckAndRun() {
  if (!command_.script_only.empty() && !IsScriptRunning()) {
    return FailPlain(SHELL_UNSUPPORTED, set_.usage.script_only, command_.script_only);
  }
  TRY(Parse(command_.options, command_.syntax));
  if (Arguments().size() > command_.arguments.most) return TooManyArguments();
  if (Arguments().size() < command_.arguments.least) return TooFewArguments();
  return command_.run(*this);
}

SHELL_STATUS Invocation::Ended(EFI_STATUS status) {
  const SHELL_STATUS ended = ShellStatusOf(status);
  if (ended == SHELL_OUT_OF_RESOURCES && !has_complained_) Complain(set_.usage.out_of_memory);
  return ended;
}

SHELL_STATUS RunCommand(const CommandSet& set, const Command& command) {
  // The shell's own image stays bound from one command to the next.
  if (gShellLibProtocol == nullptr) {
    if (const Result<void> bound = ShellLibInitialize(); !bound) return ShellStatusOf(bound.Status());
  }
  const BreakScope breaks;
  Invocation call(set, command);
  return call.Ended(call.CheckAndRun().Status());
}

std::optional<SHELL_STATUS> RunPlainCommand(const CommandSet& set, const Command& command,
                                            std::span<const TextView> words) {
  const bool refuses = !command.script_only.empty() && !IsScriptRunning();
  if (command.run_plain == nullptr || gShellLibProtocol == nullptr || refuses) return std::nullopt;
  const BreakScope breaks;
  Invocation call(set, command);
  const Result<bool> ran = command.run_plain(call, words);
  if (ran.Ok() && !*ran) return std::nullopt;
  return call.Ended(ran.Status());
}

SHELL_STATUS RunDynamicCommand(const CommandSet& set, const Command& command, EFI_SHELL_PARAMETERS_PROTOCOL& parameters,
                               EFI_SHELL_PROTOCOL& shell) {
  const Result<InstalledProtocol> lent_shell = InstallProtocol(gImageHandle, shell);
  const Result<InstalledProtocol> lent_parameters = InstallProtocol(gImageHandle, parameters);
  if (!lent_shell || !lent_parameters) return SHELL_ABORTED;
  const SHELL_STATUS status = RunCommand(set, command);
  ShellLibDestructor();
  return status;
}

Result<void> InstallCommandStrings(const CommandSet& set) {
  Result<HiiRegistration> registration = HiiInstallPackageList(set.package_list, gImageHandle, {*set.packages});
  if (!registration) return Error(EFI_DEVICE_ERROR);
  *set.strings = registration->Release();
  return {};
}

void UninstallCommandStrings(const CommandSet& set) {
  if (*set.strings != nullptr) HiiUninstallPackageList(std::exchange(*set.strings, nullptr));
}

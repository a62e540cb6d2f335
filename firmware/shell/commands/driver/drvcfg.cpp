// drvcfg: configures drivers, through their configuration protocols or through files of their HII packages.

#include <utility>

#include "lib/services/protocol.h"
#include "lib/shell/files.h"
#include "lib/shell/numbers.h"
#include "shell/commands/driver/configuration.h"
#include "shell/commands/driver/package_files.h"
#include "uefi/hii_config.h"

namespace shell::driver1 {
namespace {

using Operation = ConfigurationRequest::Operation;

constexpr SHELL_OPTION_ROW kHiiOptions[] = {
    {u"-s"}, {u"-l", OptionValue}, {u"-f", OptionValue}, {u"-o", OptionValue}, {u"-i", OptionValue}};
constexpr SHELL_OPTION_ROW kProtocolOptions[] = {{u"-c"}, {u"-s"}, {u"-v"}, {u"-l", OptionValue}, {u"-f", OptionValue}};

// Whether the words may be meant for the HII database: its options alone, and one handle at most.
Result<bool> FitsHiiOptions() {
  Result<ParsedOptions> words = ShellLibParseCommandLine(kHiiOptions);
  return words.Status() != EFI_VOLUME_CORRUPTED && TRY(words).Positionals().size() <= 2;
}

// None without "-i" and "-o".
Result<std::optional<TextView>> FileOption(Invocation& call) {
  const bool imports = call.Has(u"-i");
  const bool exports = call.Has(u"-o");
  if (!imports && !exports) return std::nullopt;
  const std::optional<TextView> name = call.Value(exports ? u"-o" : u"-i");
  if (!name) return call.MissingValue(imports ? u"-i" : u"-o");
  const bool exists = ShellLibFileExists(*name).Ok();
  if (imports && !exists) return call.Fail(SHELL_INVALID_PARAMETER, msg::kFileNotFound, *name);
  if (exports && exists) return call.Fail(SHELL_INVALID_PARAMETER, msg::kFileExists, *name);
  return name;
}

Result<UINT32> DefaultTypeOption(Invocation& call) {
  const TextView word = TRY(call.CheckedValue(u"-f")).value_or(u"0");
  const Result<UINT64> type = ShellLibTextToUint64(word);
  if (!type || *type > UINT32_MAX) return call.Fail(SHELL_INVALID_PARAMETER, msg::kBadValue, word, u"-f");
  return static_cast<UINT32>(*type);
}

Result<Operation> OperationOption(Invocation& call) {
  // Each of these is a job of its own; a file is read or written in a run of its own.
  static constexpr std::pair<TextView, TextView> kConflicts[] = {
      {u"-v", u"-f"}, {u"-v", u"-s"}, {u"-s", u"-f"}, {u"-i", u"-s"}, {u"-i", u"-f"}, {u"-o", u"-s"}, {u"-o", u"-f"}};
  for (const auto& [first, second] : kConflicts) {
    if (call.Has(first) && call.Has(second)) {
      return call.Fail(SHELL_INVALID_PARAMETER, msg::kFlagsConflict, first, second);
    }
  }
  if (call.Has(u"-f")) return Operation::kForceDefaults;
  if (call.Has(u"-v")) return Operation::kValidate;
  return call.Has(u"-s") ? Operation::kSet : Operation::kList;
}

Result<void> DrvCfgListAll(Invocation& call, const ConfigurationRequest& request) {
  const Vector<EFI_HANDLE> devices = TRY(HandlesWith(EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID));
  for (EFI_HANDLE device : devices) call.Print(msg::kConfigAccess, NumberOf(device));
  const Result<void> listed = DrvCfgRunDriverConfiguration(call, request);
  if (listed.Status() == EFI_OUT_OF_RESOURCES) return listed;
  if (!listed && devices.empty()) call.Print(msg::kNothingConfigurable);
  return {};
}

Result<void> Configure(Invocation& call, const ConfigurationRequest& request, bool uses_hii,
                       std::optional<TextView> file) {
  EFI_HANDLE device = request.chosen.driver;
  const bool suits_hii = device == nullptr || HasProtocol(device, EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID);
  if (file) {
    if (!suits_hii) return Error(EFI_UNSUPPORTED);
    return call.Has(u"-i") ? DrvCfgImportFromFile(call, device, *file) : DrvCfgExportToFile(call, device, *file);
  }
  if (!uses_hii || !suits_hii || request.operation != Operation::kList)
    return DrvCfgRunDriverConfiguration(call, request);
  if (device == nullptr) return DrvCfgListAll(call, request);
  return call.Print(msg::kConfigAccess, NumberOf(device));
}

Result<void> DrvCfgCommandMain(Invocation& call) {
  const bool uses_hii = TRY(FitsHiiOptions());
  TRY(call.Parse(uses_hii ? OptionTable(kHiiOptions) : OptionTable(kProtocolOptions)));
  const AsciiString language = TRY(LanguageOption(call));
  const std::optional<TextView> file = TRY(FileOption(call));
  ConfigurationRequest request{.with_children = call.Has(u"-c"), .language = language};
  request.default_type = TRY(DefaultTypeOption(call));
  request.chosen = TRY(TargetArguments(call));
  request.operation = TRY(OperationOption(call));

  const Result<void> outcome = Configure(call, request, uses_hii, file);
  if (outcome.Status() == EFI_UNSUPPORTED) call.Print(msg::kNotConfigurable, NumberOf(request.chosen.driver));
  return outcome;
}

}  // namespace

extern constexpr Command kDrvCfg = {
    .name = u"drvcfg", .run = DrvCfgCommandMain, .help = msg::kDrvcfgHelp, .syntax = CommandSyntax::kWords};

}  // namespace shell::driver1

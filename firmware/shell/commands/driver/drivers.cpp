// drivers: lists the drivers that follow the driver model.

#include "lib/base/text.h"
#include "lib/device_path/text.h"
#include "shell/commands/driver/conventions.h"
#include "shell/core/protocol/paths.h"
#include "shell/handles/names.h"
#include "shell/handles/versions.h"

namespace shell::driver1 {
namespace {

constexpr SHELL_OPTION_ROW kOptions[] = {{u"-sfo"}, {u"-l", OptionValue}};

constexpr size_t kNameWidth = 35;

Result<String> DriversImagePathText(EFI_HANDLE driver) {
  const DevicePath path = TRY(DriverImagePath(driver));
  if (Result<String> mapped = ShellFilePathFromDevicePath(path)) return mapped;
  return DevPathRenderText(path, {.display_only = true, .allow_shortcuts = true});
}

UINT32 DriversGetVersion(EFI_HANDLE driver) {
  const auto* binding = FindProtocol<EFI_DRIVER_BINDING_PROTOCOL>(driver);
  return binding != nullptr ? binding->Version : UINT32_MAX;
}

Result<void> ShowDriver(Invocation& call, const HandleRelations& relations, EFI_HANDLE driver, AsciiView language) {
  const bool is_sfo = call.Has(u"-sfo");
  const size_t controllers = relations.ControllersOf(driver).size();
  const size_t children = relations.ChildCountOf(driver);
  const CHAR16 kind = children > 0 ? u'B' : controllers > 0 ? u'D' : u'?';
  const String image = TRY(TextOr(DriversImagePathText(driver), {}));
  const CHAR16* name = HandleParsingDriverName(driver, language);
  const FormatArgument shown =
      is_sfo || name == nullptr ? FormatArgument(name) : FormatArgument(Left(name, kNameWidth));
  ShellLibPrintHii(call.Text(is_sfo ? msg::kDriversSfo : msg::kDriversLine, language), NumberOf(driver),
                   DriversGetVersion(driver), kind, Configuration::IsOn(driver) ? u'Y' : u'N',
                   Diagnostics::IsOn(driver) ? u'Y' : u'N', controllers, children, shown, image);
  return {};
}

Result<void> DriversCommandMain(Invocation& call) {
  const AsciiString language = TRY(LanguageOption(call));
  const HandleRelations relations = TRY(HandleRelations::Take());
  ShellLibPrintHii(call.Text(call.Has(u"-sfo") ? msg::kSfoHeader : msg::kDriversHeader, language), call.Name());
  for (EFI_HANDLE driver : TRY(HandlesWith(EFI_DRIVER_BINDING_PROTOCOL_GUID))) {
    TRY(ShowDriver(call, relations, driver, language));
    TRY(CheckBreak());
  }
  return {};
}

}  // namespace

extern constexpr Command kDrivers = {.name = u"drivers",
                                     .run = DriversCommandMain,
                                     .help = msg::kDriversHelp,
                                     .options = kOptions,
                                     .arguments = Exactly(0)};

}  // namespace shell::driver1

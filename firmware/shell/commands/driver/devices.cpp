// devices: lists the controllers that take part in the driver model.

#include "shell/commands/driver/conventions.h"
#include "shell/handles/names.h"

namespace shell::driver1 {
namespace {

constexpr SHELL_OPTION_ROW kOptions[] = {{u"-sfo"}, {u"-l", OptionValue}};

Result<void> ShowDevice(Invocation& call, const HandleRelations& relations, EFI_HANDLE device, AsciiView language) {
  constexpr TextView kKindLetters = u"RBD";
  Result<String> name = DeviceName(relations, device, kAnyDeviceName, language);
  if (name.Status() == EFI_NOT_FOUND) return {};
  const bool is_sfo = call.Has(u"-sfo");
  const TextView marks = is_sfo ? u"NY" : u"-X";
  const HandleList drivers = relations.DriversOf(device);
  const Abilities abilities = AbilitiesOf(drivers);
  ShellLibPrintHii(call.Text(is_sfo ? msg::kDevicesSfo : msg::kDevicesLine, language), NumberOf(device),
                   kKindLetters[std::to_underlying(KindOf(relations, device))], marks[abilities.configuration],
                   marks[abilities.diagnostics], relations.ParentsOf(device).size(), drivers.size(),
                   relations.ChildrenOf(device).size(), TRY(name));
  return {};
}

Result<void> DevicesCommandMain(Invocation& call) {
  const AsciiString language = TRY(LanguageOption(call));
  const HandleRelations relations = TRY(HandleRelations::Take());
  ShellLibPrintHii(call.Text(call.Has(u"-sfo") ? msg::kSfoHeader : msg::kDevicesHeader, language), call.Name());
  for (EFI_HANDLE handle : relations.Handles()) {
    if (relations.IsController(handle)) TRY(ShowDevice(call, relations, handle, language));
    TRY(CheckBreak());
  }
  return {};
}

}  // namespace

extern constexpr Command kDevices = {.name = u"devices",
                                     .run = DevicesCommandMain,
                                     .help = msg::kDevicesHelp,
                                     .options = kOptions,
                                     .arguments = Exactly(0)};

}  // namespace shell::driver1

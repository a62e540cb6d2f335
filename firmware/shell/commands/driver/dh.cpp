// dh: shows handles with their protocols, and their place in the driver model.

#include "lib/device_path/text.h"
#include "shell/commands/driver/conventions.h"
#include "shell/dumps/dumps.h"
#include "shell/handles/guid_names.h"
#include "shell/handles/names.h"
#include "shell/handles/versions.h"
#include "uefi/loaded_image.h"

namespace shell::driver1 {
namespace {

constexpr SHELL_OPTION_ROW kOptions[] = {{u"-p", OptionValue}, {u"-d"},   {u"-v"},
                                         {u"-verbose"},        {u"-sfo"}, {u"-l", OptionValue}};

constexpr TextView kUnknown = u"<Unknown>";
constexpr TextView kNone = u"<None>";

enum class Detail : UINT8 { kNames, kShort, kLong };

TextView YesOrNo(bool is_so) { return is_so ? u"YES" : u"NO"; }

Result<String> DhProtocolInfoText(EFI_HANDLE handle, TextView separator, Detail detail) {
  String text;
  const Result<Vector<const EFI_GUID*>> protocols = ProtocolsOn(handle);
  if (protocols.Status() == EFI_OUT_OF_RESOURCES) return Error(EFI_OUT_OF_RESOURCES);
  if (!protocols) return text;
  for (const EFI_GUID* protocol : *protocols) {
    TRY(StrAppendFormat(text, u"%%H%s%%N", TRY(HandleParsingGuidToName(*protocol))));
    if (detail != Detail::kNames) {
      if (const Result<String> dump = HandleParsingDumpProtocol(handle, *protocol, detail == Detail::kLong)) {
        TRY(detail == Detail::kLong ? StrAppendFormat(text, u"%s%s", separator, *dump)
                                    : StrAppendFormat(text, u"(%s)\r\n", *dump));
      }
    }
    TRY(text.Append(separator));
  }
  return text;
}

Result<String> DhGetDriverImageName(EFI_HANDLE driver) {
  const auto* image = FindProtocol<EFI_LOADED_IMAGE_PROTOCOL>(driver);
  if (image == nullptr) return Error(EFI_NOT_FOUND);
  return DevPathRenderText(TRY(DevicePathView::Of(image->FilePath)), {.display_only = true, .allow_shortcuts = true});
}

Result<String> DevicePathText(EFI_HANDLE device) {
  return DevPathRenderText(TRY(DevPathOfHandle(device)), {.display_only = true});
}

class HandlePrinter {
 public:
  HandlePrinter(Invocation& call, const HandleRelations& relations, AsciiView language)
      : call_(call), relations_(relations), language_(language) {}

  Result<void> DhShowHandleList(HandleList handles) const {
    for (EFI_HANDLE handle : handles) {
      TRY(DhShowHandle(handle, true));
      TRY(CheckBreak());
    }
    return {};
  }

  Result<void> DhShowHandle(EFI_HANDLE handle, bool is_listed) const {
    if (call_.Has(u"-sfo")) return ShowStandardFormat(handle, is_listed);
    const Detail detail = call_.Has(u"-v") || call_.Has(u"-verbose") ? Detail::kLong : Detail::kShort;
    const String protocols = TRY(DhProtocolInfoText(handle, is_listed ? u" " : u"\r\n", detail));
    if (is_listed) {
      call_.Print(msg::kListedHandle, NumberOf(handle), protocols);
    } else {
      call_.Print(msg::kSingleHandle, NumberOf(handle), handle, protocols);
    }
    return call_.Has(u"-d") ? DhShowDriverModel(handle) : Result<void>();
  }

 private:
  // The standard format gives the handle's number and protocols; the names and the path stand as fixed words.
  Result<void> ShowStandardFormat(EFI_HANDLE handle, bool is_listed) const {
    const String protocols = TRY(DhProtocolInfoText(handle, u";", Detail::kNames));
    call_.Print(msg::kHandleSfo, is_listed ? u"HandlesInfo" : u"HandleInfo", u"DriverName", u"ControllerName",
                NumberOf(handle), u"DevPath", protocols);
    return {};
  }

  Result<void> DhShowDriverModel(EFI_HANDLE handle) const {
    if (relations_.IsController(handle)) TRY(ShowController(handle));
    const auto* binding = FindProtocol<EFI_DRIVER_BINDING_PROTOCOL>(handle);
    return binding != nullptr ? ShowDriver(handle, binding->Version) : Result<void>();
  }

  Result<void> ShowController(EFI_HANDLE controller) const {
    static constexpr TextView kKinds[] = {u"ROOT", u"BUS", u"DEVICE"};
    const HandleList drivers = relations_.DriversOf(controller);
    const Abilities abilities = AbilitiesOf(drivers);
    call_.Print(msg::kControllerName, TRY(NameOf(controller)));
    call_.Print(msg::kControllerDetails, TRY(TextOr(DevicePathText(controller), kNone)),
                kKinds[std::to_underlying(KindOf(relations_, controller))], YesOrNo(abilities.configuration),
                YesOrNo(abilities.diagnostics));
    call_.Print(msg::kManagedBy, drivers.empty() ? kNone : u"");
    for (EFI_HANDLE driver : drivers) {
      const CHAR16* own = HandleParsingDriverName(driver, language_);
      const String name = TRY(own != nullptr ? String::Copy(own) : TextOr(DhGetDriverImageName(driver), kUnknown));
      call_.Print(msg::kManagingDriver, NumberOf(driver), name);
    }
    TRY(ShowDevices(msg::kParents, msg::kParent, relations_.ParentsOf(controller)));
    return ShowDevices(msg::kChildren, msg::kChild, relations_.ChildrenOf(controller));
  }

  Result<void> ShowDriver(EFI_HANDLE driver, UINT32 version) const {
    const HandleList controllers = relations_.ControllersOf(driver);
    const CHAR16* name = HandleParsingDriverName(driver, language_);
    // The driver's own name takes the form of a child's line.
    call_.Print(msg::kChild, NumberOf(driver), name != nullptr ? name : kUnknown);
    call_.Print(msg::kDriverImageName, TRY(TextOr(DhGetDriverImageName(driver), kUnknown)));
    const TextView kind = relations_.ChildCountOf(driver) > 0 ? u"Bus" : controllers.empty() ? kUnknown : u"Device";
    call_.Print(msg::kDriverDetails, version, kind, YesOrNo(Configuration::IsOn(driver)),
                YesOrNo(Diagnostics::IsOn(driver)));
    call_.Print(msg::kChildren, controllers.empty() ? u"None" : u"");
    return relations_.Walk(driver, controllers, [this](DriverTarget target) {
      return target.child != nullptr ? ShowDevice(msg::kChild, target.child)
                                     : ShowDevice(msg::kManagedController, target.controller);
    });
  }

  Result<void> ShowDevices(EFI_STRING_ID heading, EFI_STRING_ID line, HandleList devices) const {
    call_.Print(heading, devices.empty() ? kNone : u"");
    for (EFI_HANDLE device : devices) TRY(ShowDevice(line, device));
    return {};
  }

  Result<void> ShowDevice(EFI_STRING_ID line, EFI_HANDLE device) const {
    call_.Print(line, NumberOf(device), TRY(NameOf(device)));
    return {};
  }

  Result<String> NameOf(EFI_HANDLE device) const {
    return TextOr(DeviceName(relations_, device, kAnyDeviceName, language_), kUnknown);
  }

  Invocation& call_;
  const HandleRelations& relations_;
  AsciiView language_;
};

Result<void> DhShowByProtocol(Invocation& call, const HandlePrinter& printer) {
  if (!call.Arguments().empty()) return call.TooManyArguments();
  const TextView name = *TRY(call.CheckedValue(u"-p"));
  Result<EFI_GUID> protocol = HandleParsingNameToGuid(name);
  if (protocol.Status() == EFI_NOT_FOUND) return call.FailPlain(SHELL_INVALID_PARAMETER, msg::kUnknownProtocol, name);
  return printer.DhShowHandleList(TRY(HandlesWith(TRY(protocol))));
}

Result<void> DhCommandMain(Invocation& call) {
  const AsciiString language = TRY(LanguageOption(call));
  const HandleRelations relations = TRY(HandleRelations::Take());
  const HandlePrinter printer(call, relations, language);
  if (call.Has(u"-p")) return DhShowByProtocol(call, printer);
  EFI_HANDLE handle = TRY(HandleArgument(call, 0));
  return handle != nullptr ? printer.DhShowHandle(handle, false) : printer.DhShowHandleList(relations.Handles());
}

}  // namespace

extern constexpr Command kDh = {
    .name = u"dh", .run = DhCommandMain, .help = msg::kDhHelp, .options = kOptions, .arguments = AtMost(1)};

}  // namespace shell::driver1

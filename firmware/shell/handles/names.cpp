#include "shell/handles/names.h"

#include "lib/base/text.h"
#include "lib/device_path/text.h"
#include "lib/services/variable.h"
#include "shell/handles/versions.h"
#include "uefi/loaded_image.h"

namespace shell {
namespace {

// The driver's own name, or with a controller the name of that or of its child; null when it gives none.
const CHAR16* AskName(DriverTarget target, ProtocolVersion version, AsciiView wanted) {
  const CHAR16* name = nullptr;
  const Result<void> asked =
      ComponentNames::With(target.driver, version, [&](auto& protocol, LanguageCodes codes) -> Result<void> {
        const AsciiString language = TRY(HandleParsingBestLanguage(protocol.SupportedLanguages, wanted, codes));
        if (target.controller == nullptr) return protocol.GetDriverName(&protocol, language.CStr(), &name);
        return protocol.GetControllerName(&protocol, target.controller, target.child, language.CStr(), &name);
      });
  return asked ? name : nullptr;
}

const CHAR16* NameFromDrivers(const HandleRelations& relations, EFI_HANDLE controller, EFI_HANDLE child,
                              AsciiView language) {
  for (EFI_HANDLE driver : relations.DriversOf(controller)) {
    if (const CHAR16* name = AskName({driver, controller, child}, ProtocolVersion::kNewest, language)) return name;
  }
  return nullptr;
}

const CHAR16* ComponentName(const HandleRelations& relations, EFI_HANDLE device, AsciiView language) {
  if (const CHAR16* name = NameFromDrivers(relations, device, nullptr, language)) return name;
  for (EFI_HANDLE parent : relations.ParentsOf(device)) {
    if (const CHAR16* name = NameFromDrivers(relations, parent, device, language)) return name;
  }
  return nullptr;
}

}  // namespace

Result<AsciiString> HandleParsingBestLanguage(const CHAR8* supported, AsciiView wanted, LanguageCodes codes) {
  const CHAR16* variable = codes == LanguageCodes::kIso639 ? u"Lang" : u"PlatformLang";
  const Bytes stored = ReadVariable(variable, EFI_GLOBAL_VARIABLE).ValueOr({});
  const AsciiView platform =
      SplitOnce(AsciiView(reinterpret_cast<const CHAR8*>(stored.data()), stored.size()), 0).before;
  const auto best = SelectBestLanguage(ViewOf(supported), codes, {wanted, platform, ViewOf(supported)});
  if (!best) return Error(EFI_UNSUPPORTED);
  return AsciiString::Copy(*best);
}

const CHAR16* HandleParsingDriverName(EFI_HANDLE driver, AsciiView language) {
  const CHAR16* name = AskName({driver}, ProtocolVersion::kSecond, language);
  return name != nullptr ? name : AskName({driver}, ProtocolVersion::kFirst, language);
}

Result<DevicePath> DriverImagePath(EFI_HANDLE image) {
  const auto* loaded = FindProtocol<EFI_LOADED_IMAGE_PROTOCOL>(image);
  if (loaded == nullptr || loaded->DeviceHandle == nullptr) return Error(EFI_NOT_FOUND);
  return DevPathAppend(TRY(DevPathOfHandle(loaded->DeviceHandle)), DevicePathView::Of(loaded->FilePath).ValueOr({}));
}

Result<String> DeviceName(const HandleRelations& relations, EFI_HANDLE device, EFI_SHELL_DEVICE_NAME_FLAGS flags,
                          AsciiView language) {
  if ((flags & EFI_DEVICE_NAME_USE_COMPONENT_NAME) != 0) {
    if (const CHAR16* name = ComponentName(relations, device, language)) return String::Copy(name);
  }
  if ((flags & EFI_DEVICE_NAME_USE_DEVICE_PATH) == 0) return Error(EFI_NOT_FOUND);
  const Result<DevicePathView> path = DevPathOfHandle(device);
  if (!path) return Error(EFI_NOT_FOUND);
  return DevPathRenderText(*path, {.display_only = true, .allow_shortcuts = true});
}

}  // namespace shell

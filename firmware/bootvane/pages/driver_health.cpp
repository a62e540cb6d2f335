#include "bootvane/pages/driver_health.h"

#include "bootvane/devices/connect.h"
#include "bootvane/text/language.h"
#include "lib/base/served.h"
#include "lib/services/console.h"
#include "lib/services/protocol.h"
#include "lib/services/variable.h"
#include "uefi/hii_config.h"

namespace bootvane {
namespace {

using Health = EFI_DRIVER_HEALTH_PROTOCOL;

Result<EFI_DRIVER_HEALTH_STATUS> StatusOfDriver(EFI_HANDLE driver) {
  Health* health = TRY(HandleProtocol<Health>(driver));
  EFI_DRIVER_HEALTH_STATUS status = EfiDriverHealthStatusHealthy;
  TRY(health->GetHealthStatus(health, nullptr, nullptr, &status, nullptr, nullptr));
  return status;
}

// Tells whether the driver knows the controller or child.
Result<bool> RecordControllerHealth(Vector<DriverHealthEntry>& list, DriverHealthEntry entry) {
  if (EFI_ERROR(entry.health->GetHealthStatus(entry.health, entry.controller, entry.child, &entry.status,
                                              entry.messages.Out(), &entry.forms))) {
    return false;
  }
  TRY(list.Append(std::move(entry)));
  return true;
}

Result<void> RecordControllersOf(Vector<DriverHealthEntry>& list, EFI_HANDLE driver, Health* health) {
  const Vector<EFI_HANDLE> handles = TRY(EveryHandle());
  for (EFI_HANDLE controller : handles) {
    if (!TRY(RecordControllerHealth(list, {driver, health, controller}))) continue;
    for (EFI_HANDLE child : handles) TRY(RecordControllerHealth(list, {driver, health, controller, child}));
  }
  return {};
}

Result<void> RepairProgressNotify(UINTN value, UINTN limit) {
  if (limit == 0) {
    ConsolePrint(u"Repair Progress Undefined\n\r");
  } else {
    ConsolePrint(u"Repair Progress = %3d%%\n\r", UINT64{value} * 100 / limit);
  }
  return {};
}

// Does what the entry's status asks for, and reads the new one. Fails where there is nothing to be done.
Result<void> TakeStep(DriverHealthEntry& entry) {
  if (entry.status == EfiDriverHealthStatusRepairRequired) {
    entry.health->Repair(entry.health, entry.controller, entry.child, Member<RepairProgressNotify>::Call);
  } else if (entry.status == EfiDriverHealthStatusConfigurationRequired && entry.forms != nullptr) {
    const auto* browser = TRY(LocateProtocol<EFI_FORM_BROWSER2_PROTOCOL>());
    TRY(browser->SendForm(browser, &entry.forms, 1, &EFI_HII_DRIVER_HEALTH_FORMSET_GUID, 0, nullptr, nullptr));
  } else {
    return Error(EFI_UNSUPPORTED);
  }
  EFI_DRIVER_HEALTH_STATUS status = entry.status;
  TRY(entry.health->GetHealthStatus(entry.health, entry.controller, entry.child, &status, nullptr, &entry.forms));
  entry.status = status;
  return {};
}

Result<AsciiString> ComponentNameLanguage(AsciiView supported, LanguageCodes codes) {
  const bool is_iso639 = codes == LanguageCodes::kIso639;
  const AsciiString chosen =
      ReadLanguageVariable(is_iso639 ? u"Lang" : u"PlatformLang", EFI_GLOBAL_VARIABLE).ValueOr({});
  const std::optional<AsciiView> best = SelectBestLanguage(supported, codes, {chosen, is_iso639 ? "eng" : "en-US"});
  return best ? AsciiString::Copy(*best) : Error(EFI_UNSUPPORTED);
}

enum class Component : UINT8 { kDriver, kController };

// Null if that version of the protocol gives no name.
template <typename Protocol>
const CHAR16* NameVia(const DriverHealthEntry& entry, Component component, LanguageCodes codes) {
  auto* names = FindProtocol<Protocol>(entry.driver);
  if (names == nullptr) return nullptr;
  const Result<AsciiString> language = ComponentNameLanguage(ViewOf(names->SupportedLanguages), codes);
  if (!language) return nullptr;
  const CHAR16* name = nullptr;
  const EFI_STATUS status =
      component == Component::kDriver
          ? names->GetDriverName(names, language->CStr(), &name)
          : names->GetControllerName(names, entry.controller, entry.child, language->CStr(), &name);
  return EFI_ERROR(status) ? nullptr : name;
}

const CHAR16* NameOf(const DriverHealthEntry& entry, Component component) {
  const CHAR16* name = NameVia<EFI_COMPONENT_NAME2_PROTOCOL>(entry, component, LanguageCodes::kRfc4646);
  return name != nullptr ? name : NameVia<EFI_COMPONENT_NAME_PROTOCOL>(entry, component, LanguageCodes::kIso639);
}

}  // namespace

bool HasDriverHealth() { return LocateProtocol<Health>().Ok(); }

bool PlatformIsHealthy() {
  for (EFI_HANDLE driver : HandlesWith(Health::kGuid).ValueOr({})) {
    if (StatusOfDriver(driver).ValueOr(EfiDriverHealthStatusHealthy) != EfiDriverHealthStatusHealthy) return false;
  }
  return true;
}

Result<Vector<DriverHealthEntry>> CollectDriverHealth() {
  Vector<DriverHealthEntry> list;
  for (EFI_HANDLE driver : TRY(HandlesWith(Health::kGuid))) {
    const Result<EFI_DRIVER_HEALTH_STATUS> status = StatusOfDriver(driver);
    if (!status) continue;
    Health* health = FindProtocol<Health>(driver);
    TRY(*status == EfiDriverHealthStatusHealthy ? list.Append({driver, health})
                                                : RecordControllersOf(list, driver, health));
  }
  return list;
}

bool ResolveControllerHealth(DriverHealthEntry& entry) {
  // A driver might ask for repair and for configuration by turns, without end.
  constexpr int kMostSteps = 8;
  for (int step = 0; step < kMostSteps; ++step) {
    const EFI_DRIVER_HEALTH_STATUS before = entry.status;
    if (!TakeStep(entry) || entry.status == before) break;
  }
  if (entry.status != EfiDriverHealthStatusReconnectRequired)
    return entry.status == EfiDriverHealthStatusRebootRequired;
  if (EFI_ERROR(gBS->DisconnectController(entry.controller, nullptr, nullptr))) return true;
  gBS->ConnectController(entry.controller, nullptr, nullptr, true);
  return false;
}

Result<String> NameOfEntry(const DriverHealthEntry& entry) {
  const CHAR16* driver = NameOf(entry, Component::kDriver);
  String name =
      TRY(driver != nullptr ? String::Copy(driver) : PathToDisplayText(DevPathOfHandle(entry.driver).ValueOr({})));
  const CHAR16* controller = entry.controller != nullptr ? NameOf(entry, Component::kController) : nullptr;
  if (controller != nullptr) TRY(StrAppendFormat(name, u"    %s", controller));
  return name;
}

}  // namespace bootvane

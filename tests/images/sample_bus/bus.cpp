// A bus driver with names, diagnostics and configuration, and the two controllers that it can manage: an empty bus,
// and one with two children. Each callback prints what it was asked. The variable "SampleBus" holds Settings.
#include "lib/base/format.h"
#include "lib/device_path/text.h"
#include "lib/hii/packages.h"
#include "lib/hii/protocols.h"
#include "lib/services/console.h"
#include "lib/services/image.h"
#include "lib/services/variable.h"
#include "sample_bus.h"
#include "uefi/driver_model.h"

namespace {

constexpr EFI_GUID kBusGuid = "0b5f3c1e-7a44-4d02-9c61-5e8d2f7b90a3"_guid;

struct Settings {
  UINT32 versions = 0b11;  // a bit for each version of the optional protocols
  UINT32 children = 2;
};

struct Child {
  DevicePath path;
  InstalledProtocol handle;
  ProtocolUse parent;
};

struct Bus {
  DevicePath path;
  EFI_HANDLE handle = nullptr;
  ProtocolUse managed;
  Vector<Child> children;
};

constinit Settings gSettings;
constinit Bus gEmptyBus;
constinit Bus gFullBus;
constinit Vector<InstalledProtocol> gPublished;
constinit HiiRegistration gPackages;
constinit EFI_HII_CONFIG_ACCESS_PROTOCOL gConfigAccess = {};

Bus* BusOf(EFI_HANDLE controller) { return FindProtocol<Bus>(controller, kBusGuid); }

EFI_STATUS EFIAPI Supported(EFI_DRIVER_BINDING_PROTOCOL*, EFI_HANDLE controller, const EFI_DEVICE_PATH_PROTOCOL*) {
  const Bus* bus = BusOf(controller);
  return bus != nullptr && !bus->managed ? EFI_SUCCESS : EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI Start(EFI_DRIVER_BINDING_PROTOCOL*, EFI_HANDLE controller, const EFI_DEVICE_PATH_PROTOCOL*) {
  Bus& bus = *BusOf(controller);
  bus.managed = TRY(ProtocolUse::Open(controller, kBusGuid, gImageHandle, controller, EFI_OPEN_PROTOCOL_BY_DRIVER));
  for (UINT32 number = 0; &bus == &gFullBus && number < gSettings.children; ++number) {
    Child child;
    child.path = TRY(DevPathAppend(bus.path, TRY(DevPathParseText(TRY(Format(u"Ctrl(0x%x)", number))))));
    child.handle = TRY(InstalledProtocol::Install(nullptr, EFI_DEVICE_PATH_PROTOCOL_GUID, child.path.raw()));
    child.parent = TRY(ProtocolUse::Open(controller, kBusGuid, gImageHandle, child.handle.Handle(),
                                         EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER));
    TRY(bus.children.Append(std::move(child)));
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI Stop(EFI_DRIVER_BINDING_PROTOCOL*, EFI_HANDLE controller, UINTN count, const EFI_HANDLE* children) {
  Bus& bus = *BusOf(controller);
  for (EFI_HANDLE handle : std::span(children, count)) {
    const Child* child = bus.children.FindIf([handle](const Child& own) { return own.handle.Handle() == handle; });
    bus.children.Erase(bus.children.IndexOf(child));
  }
  if (count == 0) bus.managed.Close();
  return EFI_SUCCESS;
}

constinit EFI_DRIVER_BINDING_PROTOCOL gBinding = {Supported, Start, Stop, 0x2A, nullptr, nullptr};

template <typename Protocol>
EFI_STATUS EFIAPI GetDriverName(Protocol*, const CHAR8* language, const CHAR16** name) {
  const AsciiView code = ViewOf(language);
  if (code != "en-US" && code != "eng" && code != "fr" && code != "fra") return EFI_UNSUPPORTED;
  *name = code.starts_with("fr") ? u"Pilote" : u"Sample bus driver with a name that is too long";
  return EFI_SUCCESS;
}

template <typename Protocol>
EFI_STATUS EFIAPI GetControllerName(Protocol*, EFI_HANDLE controller, EFI_HANDLE child, const CHAR8*,
                                    const CHAR16** name) {
  *name = child != nullptr ? u"Sample child" : controller == gFullBus.handle ? u"Full bus" : u"Empty bus";
  return EFI_SUCCESS;
}

// The extended diagnostics fail.
template <typename Protocol>
EFI_STATUS EFIAPI RunDiagnostics(Protocol*, EFI_HANDLE, EFI_HANDLE, EFI_DRIVER_DIAGNOSTIC_TYPE type,
                                 const CHAR8* language, EFI_GUID** error_type, UINTN* size, CHAR16** report) {
  ConsolePrint(u"<diagnose %d %a>", type, language);
  *error_type = const_cast<EFI_GUID*>(&kBusGuid);
  *report = TRY(TRY(String::Copy(u"report")).Release());
  *size = sizeof(u"report");
  return type == EfiDriverDiagnosticTypeExtended ? EFI_DEVICE_ERROR : EFI_SUCCESS;
}

template <typename Protocol>
EFI_STATUS EFIAPI SetOptions(Protocol*, EFI_HANDLE, EFI_HANDLE, const CHAR8* language,
                             EFI_DRIVER_CONFIGURATION_ACTION_REQUIRED* action) {
  ConsolePrint(u"<set %a>", language);
  *action = EfiDriverConfigurationActionNone;
  return EFI_SUCCESS;
}

// A child's are not.
template <typename Protocol>
EFI_STATUS EFIAPI OptionsValid(Protocol*, EFI_HANDLE, EFI_HANDLE child) {
  return child == nullptr ? EFI_SUCCESS : EFI_DEVICE_ERROR;
}

// The type is the action that it then requires.
template <typename Protocol>
EFI_STATUS EFIAPI ForceDefaults(Protocol*, EFI_HANDLE, EFI_HANDLE, UINT32 type,
                                EFI_DRIVER_CONFIGURATION_ACTION_REQUIRED* action) {
  *action = static_cast<EFI_DRIVER_CONFIGURATION_ACTION_REQUIRED>(type);
  return type < EfiDriverConfigurationActionMaximum ? EFI_SUCCESS : EFI_UNSUPPORTED;
}

template <typename Names, typename Diagnostics, typename Configuration>
Result<void> PublishVersion(const CHAR8* languages) {
  static constinit Names names = {GetDriverName<Names>, GetControllerName<Names>, nullptr};
  static constinit Diagnostics diagnostics = {RunDiagnostics<Diagnostics>, nullptr};
  static constinit Configuration configuration = {SetOptions<Configuration>, OptionsValid<Configuration>,
                                                  ForceDefaults<Configuration>, nullptr};
  names.SupportedLanguages = diagnostics.SupportedLanguages = configuration.SupportedLanguages = languages;
  TRY(Publish(gImageHandle, names));
  TRY(Publish(gImageHandle, diagnostics));
  return Publish(gImageHandle, configuration).Status();
}

Result<void> PublishBus(Bus& bus, TextView path) {
  bus.path = TRY(DevPathParseText(path));
  bus.handle = TRY(Publish(nullptr, EFI_DEVICE_PATH_PROTOCOL_GUID, bus.path.raw()));
  return Publish(bus.handle, kBusGuid, &bus).Status();
}

// A package of a vendor's own data, which tests find again in an exported file.
Result<void> PublishPackages() {
  static constexpr UINT8 kPackage[] = {
      24, 0, 0, EFI_HII_PACKAGE_TYPE_GUID, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 'm', 'a', 'r', 'k'};
  TRY(Publish(gFullBus.handle, gConfigAccess));
  gPackages = TRY(HiiInstallPackageList(kBusGuid, gFullBus.handle, {kPackage}));
  return {};
}

Result<void> Start() {
  gSettings = ReadVariableAs<Settings>(u"SampleBus", kBusGuid).ValueOr({});
  gBinding.ImageHandle = gBinding.DriverBindingHandle = gImageHandle;
  TRY(Publish(gImageHandle, gBinding));
  if ((gSettings.versions & 0b01) != 0) {
    TRY(PublishVersion<EFI_COMPONENT_NAME_PROTOCOL, EFI_DRIVER_DIAGNOSTICS_PROTOCOL, EFI_DRIVER_CONFIGURATION_PROTOCOL>(
        "engfra"));
  }
  if ((gSettings.versions & 0b10) != 0) {
    TRY(PublishVersion<EFI_COMPONENT_NAME2_PROTOCOL, EFI_DRIVER_DIAGNOSTICS2_PROTOCOL,
                       EFI_DRIVER_CONFIGURATION2_PROTOCOL>("en-US;fr"));
  }
  TRY(PublishBus(gEmptyBus, u"PciRoot(0x70)"));
  TRY(PublishBus(gFullBus, u"PciRoot(0x71)"));
  TRY(PublishPackages());
  return PublishSpecimens();
}

void Withdraw() {
  gPackages.Reset();
  gPublished = {};
  gEmptyBus = {};
  gFullBus = {};
}

// A driver whose entry fails is discarded, and must leave nothing behind that calls into it.
Result<void> Main() {
  const Result<void> started = Start();
  if (!started) Withdraw();
  return started;
}

Result<void> Unload() {
  for (const Bus* bus : {&gEmptyBus, &gFullBus}) TRY(gBS->DisconnectController(bus->handle, gImageHandle, nullptr));
  Withdraw();
  return {};
}

constexpr Library kLibraries[] = {{HiiServicesConstructor}};

}  // namespace

Result<EFI_HANDLE> Publish(EFI_HANDLE handle, const EFI_GUID& guid, const void* interface) {
  TRY(gPublished.Append(TRY(InstalledProtocol::Install(handle, guid, interface))));
  return gPublished.back().Handle();
}

constinit const ImageDefinition gImage = {.libraries = kLibraries, .entry = Main, .unload = Unload};

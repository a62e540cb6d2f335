// Tagwright gives each network controller that can have VLANs a setup page for them.

#include <tuple>

#include "lib/base/served.h"
#include "lib/hii/protocols.h"
#include "lib/net/service.h"
#include "lib/services/driver_model.h"
#include "lib/services/image.h"
#include "tagwright/component_name.h"
#include "tagwright/vlan_page.h"

namespace tagwright {
namespace {

// The tag on a controller that the driver manages. Its interface is the controller's VlanNicPrivate, and owns it.
constexpr EFI_GUID VLAN_CONFIG_DRIVER_ID_GUID = "e4f61863-fe2c-4b56-a8f4-08519bc439df"_guid;
constexpr UINT32 kBindingVersion = 0x0A;

Result<Opened<EFI_VLAN_CONFIG_PROTOCOL>> OpenVlanConfig(EFI_HANDLE agent, EFI_HANDLE controller) {
  return OpenProtocol<EFI_VLAN_CONFIG_PROTOCOL>(controller, agent, controller, EFI_OPEN_PROTOCOL_BY_DRIVER);
}

Result<void> VlanBindingSupported(const EFI_DRIVER_BINDING_PROTOCOL& self, EFI_HANDLE controller,
                                  const EFI_DEVICE_PATH_PROTOCOL* /*remaining_path*/) {
  TRY(OpenVlanConfig(self.DriverBindingHandle, controller));
  return {};
}

Result<void> VlanBindingStart(const EFI_DRIVER_BINDING_PROTOCOL& self, EFI_HANDLE controller,
                              const EFI_DEVICE_PATH_PROTOCOL* /*remaining_path*/) {
  if (HasProtocol(controller, VLAN_CONFIG_DRIVER_ID_GUID)) return Error(EFI_ALREADY_STARTED);
  Opened<EFI_VLAN_CONFIG_PROTOCOL> vlan_config = TRY(OpenVlanConfig(self.DriverBindingHandle, controller));
  Owned<VlanNicPrivate> page = TRY(Make<VlanNicPrivate>(controller, std::move(vlan_config)));
  TRY(page->VlanSetupFormInstall(self.DriverBindingHandle));
  TRY(InstallProtocol(controller, *page, VLAN_CONFIG_DRIVER_ID_GUID)).Release();
  std::ignore = page.Release();
  return {};
}

Result<void> VlanBindingStop(const EFI_DRIVER_BINDING_PROTOCOL& /*self*/, EFI_HANDLE controller, UINTN child_count,
                             const EFI_HANDLE* children) {
  auto* page = TRY(HandleProtocol<VlanNicPrivate>(controller, VLAN_CONFIG_DRIVER_ID_GUID));
  if (child_count > 1 || (child_count == 1 && children[0] != page->DriverHandle())) return Error(EFI_DEVICE_ERROR);
  TRY(page->Remove());
  if (child_count == 1) return {};
  TRY(gBS->UninstallProtocolInterface(controller, &VLAN_CONFIG_DRIVER_ID_GUID, page));
  const Owned<VlanNicPrivate> untagged(page);
  return {};
}

constinit EFI_DRIVER_BINDING_PROTOCOL gBinding = {.Supported = Member<VlanBindingSupported>::Call,
                                                  .Start = Member<VlanBindingStart>::Call,
                                                  .Stop = Member<VlanBindingStop>::Call,
                                                  .Version = kBindingVersion};

Result<void> VlanDriverEntry() {
  return InstallDriverBindingWithNames(gImageHandle, gBinding, gImageHandle, &gComponentName, &gComponentName2);
}

Result<void> VlanDriverUnload() { return NetDriverUnloadDefault(gImageHandle); }

constexpr Library kLibraries[] = {{HiiServicesConstructor}};

}  // namespace
}  // namespace tagwright

constinit const ImageDefinition gImage = {
    .libraries = tagwright::kLibraries, .entry = tagwright::VlanDriverEntry, .unload = tagwright::VlanDriverUnload};

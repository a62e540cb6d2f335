// Netquad: IPv4 on every network controller that has the managed network and ARP.

#include "lib/base/debug.h"
#include "lib/base/served.h"
#include "lib/hii/protocols.h"
#include "lib/net/dpc.h"
#include "lib/net/seed.h"
#include "lib/services/driver_model.h"
#include "lib/services/image.h"
#include "netquad/child/service_binding.h"
#include "netquad/component_name.h"
#include "netquad/config/dhcp.h"
#include "netquad/ip/ipsec.h"
#include "netquad/ip/output.h"
#include "netquad/service.h"

namespace netquad {
namespace {

using Binding = EFI_DRIVER_BINDING_PROTOCOL;

constexpr UINT32 kDriverVersion = 0x0A;

Result<void> InstallProtocols(Ip4NicService& service) {
  EFI_HANDLE controller = service.LinkView().Controller;
  return gBS->InstallMultipleProtocolInterfaces(&controller, &EFI_IP4_SERVICE_BINDING_PROTOCOL_GUID,
                                                &service.ChildLayer().Binding(), &EFI_IP4_CONFIG2_PROTOCOL_GUID,
                                                &service.ConfigLayer().Protocol, nullptr);
}

Result<void> UninstallProtocols(Ip4NicService& service) {
  return gBS->UninstallMultipleProtocolInterfaces(service.LinkView().Controller, &EFI_IP4_SERVICE_BINDING_PROTOCOL_GUID,
                                                  &service.ChildLayer().Binding(), &EFI_IP4_CONFIG2_PROTOCOL_GUID,
                                                  &service.ConfigLayer().Protocol, nullptr);
}

Result<void> Ip4BindingSupported(const Binding& self, EFI_HANDLE controller, const EFI_DEVICE_PATH_PROTOCOL* /*rest*/) {
  for (const auto* guid :
       {&EFI_MANAGED_NETWORK_SERVICE_BINDING_PROTOCOL_GUID, &EFI_ARP_SERVICE_BINDING_PROTOCOL_GUID}) {
    TRY(gBS->OpenProtocol(controller, guid, nullptr, self.DriverBindingHandle, controller,
                          EFI_OPEN_PROTOCOL_TEST_PROTOCOL));
  }
  return {};
}

Result<void> Ip4BindingStart(const Binding& self, EFI_HANDLE controller, const EFI_DEVICE_PATH_PROTOCOL* /*rest*/) {
  if (HasProtocol(controller, EFI_IP4_SERVICE_BINDING_PROTOCOL_GUID)) return Error(EFI_ALREADY_STARTED);
  const DriverCall call;
  Owned<Ip4NicService> service = TRY(Ip4ServiceCreate(controller, self.DriverBindingHandle));
  const Ip4Settings stored = TRY(Ip4Cfg2LoadSettings(service->ConfigLayer()));
  // The configuration protocol serves the interface without the page, so only a lack of memory ends the start.
  if (const Result<void> page = service->ConfigLayer().FormInfo.Ip4SetupFormInstall(); !page) {
    if (page.Status() == EFI_OUT_OF_RESOURCES) return page;
    DebugMessage(DBGLVL_WARN, "Netquad started an interface without its setup page: the firmware took no forms (%r)\n",
                 page.Status());
  }
  Ip4IdSeed(NetSeedFromClock());

  // DHCP, which the settings may start, needs the service binding.
  TRY(InstallProtocols(*service));
  const Result<void> replayed = Ip4Cfg2Replay(service->ConfigLayer(), stored);
  if (!replayed && UninstallProtocols(*service)) return replayed;
  // From here on the controller's protocols stand for it. Where the replay failed and they could not be taken off, a
  // user has opened them: freeing the service would leave that user with freed memory, and a failed start would keep
  // the driver model from ever calling Stop for them. So the interface stays as the settings left it, until Stop.
  static_cast<void>(service.Release());
  return {};
}

Result<void> DestroyChildren(Ip4NicService& service, std::span<const EFI_HANDLE> handles) {
  for (EFI_HANDLE handle : handles) {
    // One child's user may take others with it.
    Ip4Children& children = service.ChildLayer();
    if (children.HasChild(handle)) TRY(Ip4SbDestroyChild(&children.Binding(), handle));
  }
  return {};
}

Result<void> RemoveService(Ip4NicService& service) {
  // A datagram in a user's hands lies in MNP's buffers, and is recycled by this image's code.
  if (service.ChildLayer().IsLending() || DriverCall::IsNested()) return Error(EFI_ACCESS_DENIED);
  TRY(service.ConfigLayer().FormInfo.Remove());
  if (const Result<void> uninstalled = UninstallProtocols(service); !uninstalled) {
    Ignore(service.ConfigLayer().FormInfo.Ip4SetupFormInstall());
    return uninstalled;
  }
  Owned<Ip4NicService>(&service).Reset();
  return {};
}

// The driver holds nothing on the controller itself, so it is stopped on the children that it has made there.
EFI_HANDLE ControllerBehind(EFI_HANDLE child) {
  for (const auto* guid : {&EFI_MANAGED_NETWORK_PROTOCOL_GUID, &EFI_ARP_PROTOCOL_GUID, &EFI_DHCP4_PROTOCOL_GUID}) {
    if (EFI_HANDLE controller = NetNicHandleOf(child, *guid)) return controller;
  }
  return nullptr;
}

Result<void> Ip4BindingStop(const Binding& /*self*/, EFI_HANDLE handle, UINTN child_count, const EFI_HANDLE* children) {
  const DriverCall call;
  EFI_HANDLE controller = ControllerBehind(handle);
  if (controller == nullptr) return {};
  const auto* binding = FindProtocol<EFI_SERVICE_BINDING_PROTOCOL>(controller, EFI_IP4_SERVICE_BINDING_PROTOCOL_GUID);
  if (binding == nullptr) return Error(EFI_DEVICE_ERROR);
  Ip4NicService& service = Ip4NicService::From(*binding);

  Ip4Config2Data& config = service.ConfigLayer();
  if (handle == config.Dhcp4.Handle()) return Ip4Cfg2DhcpDestroy(config);
  if (child_count != 0) return DestroyChildren(service, {children, child_count});
  if (handle == service.IpView().default_interface->Arp.Handle()) return Ip4Cfg2DropDefaults(config);
  return service.ChildLayer().List().empty() ? RemoveService(service) : Result<void>();
}

constinit Binding gDriverBinding = {.Supported = Member<Ip4BindingSupported>::Call,
                                    .Start = Member<Ip4BindingStart>::Call,
                                    .Stop = Member<Ip4BindingStop>::Call,
                                    .Version = kDriverVersion};

Result<void> Ip4DriverEntry() {
  TRY(Ip4IpSecWatch());
  const Result<void> installed =
      InstallDriverBindingWithNames(gImageHandle, gDriverBinding, gImageHandle, &gComponentName, &gComponentName2);
  if (!installed) Ip4IpSecUnwatch();
  return installed;
}

Result<void> Ip4DriverUnload() {
  TRY(NetDriverUnloadDefault(gImageHandle));
  Ip4IpSecUnwatch();
  // No call into this image may stay queued.
  Ignore(DpcLibDispatch());
  return {};
}

constexpr Library kLibraries[] = {{HiiServicesConstructor}, {DpcAccessConstructor}};

}  // namespace
}  // namespace netquad

constinit const ImageDefinition gImage = {
    .libraries = netquad::kLibraries, .entry = netquad::Ip4DriverEntry, .unload = netquad::Ip4DriverUnload};

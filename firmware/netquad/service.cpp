#include "netquad/service.h"

#include <algorithm>

#include "lib/net/interface.h"
#include "netquad/child/tokens.h"
#include "netquad/config/dhcp.h"
#include "netquad/ip/input.h"

namespace netquad {
namespace {

constexpr UINT32 kVlanTagSize = 4;
// Room for the longest header and one unit of payload, even behind a VLAN tag and with IPsec.
constexpr UINT32 kSmallestLink = 128;

constexpr EFI_MANAGED_NETWORK_CONFIG_DATA kMnpConfig = {.ProtocolTypeFilter = kEtherTypeIp4,
                                                        .EnableUnicastReceive = true,
                                                        .EnableMulticastReceive = true,
                                                        .EnableBroadcastReceive = true,
                                                        .FlushQueuesOnReset = true};

void Ip4PacketTick(Ip4NicService& service) {
  Ip4ReassemblyTick(service.Reassembly);
  for (const Shared<Ip4ChildInstance>& child : service.Children) child->AgeReceived();
  Ip4TxTokenAge(service);
}

void WatchMedium(Ip4NicService& service) {
  EFI_SIMPLE_NETWORK_MODE mode{};
  const EFI_STATUS status = service.Nic.Mnp->GetModeData(service.Nic.Mnp.Get(), nullptr, &mode);
  if (EFI_ERROR(status) && status != EFI_NOT_STARTED) return;
  const bool was_present = std::exchange(service.MediaPresent, mode.MediaPresent != 0);
  // The cable may now lead to another network.
  if (service.MediaPresent && !was_present && service.Config2.Policy == Ip4Config2PolicyDhcp) {
    Ip4Cfg2ReconfigureWork(service);
  }
}

void EFIAPI Ip4ServiceTick(EFI_EVENT /*event*/, void* context) {
  const DriverCall call;
  auto& service = *static_cast<Ip4NicService*>(context);
  // These two make up for what has failed for want of memory.
  DeferredEvent::RunDueWork();
  service.ReceiveRequest.Resume();

  Ip4PacketTick(service);
  Ip4IgmpTick(service);
  WatchMedium(service);
}

Result<void> OpenLink(Ip4NicService& service) {
  Ip4Link& link = service.Nic;
  link.Mnp = TRY(Service<EFI_MANAGED_NETWORK_PROTOCOL>::Open(link.Controller, EFI_OPEN_PROTOCOL_BY_DRIVER, link.Image));
  service.MnpConfig = kMnpConfig;
  TRY(link.Mnp->Configure(link.Mnp.Get(), &service.MnpConfig));
  TRY(link.Mnp->GetModeData(link.Mnp.Get(), nullptr, &link.SnpMode));
  if (link.SnpMode.MaxPacketSize < kSmallestLink || link.SnpMode.HwAddressSize > sizeof(EFI_MAC_ADDRESS)) {
    return Error(EFI_DEVICE_ERROR);
  }
  const UINT32 overhead = UINT32{kMinHeaderSize} + (NetVlanIdOf(link.Controller) != 0 ? kVlanTagSize : 0);
  service.MaxPacketSize = service.PlainMaxPacketSize = link.SnpMode.MaxPacketSize - overhead;
  return {};
}

bool UsesDefaultAddress(const Ip4ChildInstance& child) {
  return child.Interface && child.ConfigData.UseDefaultAddress != 0;
}

}  // namespace

Ip4NicService& Ip4NicService::From(const EFI_SERVICE_BINDING_PROTOCOL& binding) {
  Ip4NicService& service = ContainerOf<&Ip4NicService::ServiceBinding>(binding);
  ASSERT(service.Signature == kSignature);
  return service;
}

Ip4NicService::~Ip4NicService() {
  Timer.Close();
  ReceiveRequest.Ip4InterfaceStopReceive();
  Ignore(Ip4Cfg2DhcpDestroy(*this));
  DefaultInterface = {};
  // MNP's buffers go back while its child is there, and the child goes while its tokens' events are.
  Ip4ReassemblyTableClean(Reassembly);
  Ignore(Nic.Mnp.Close());
}

Result<Owned<Ip4NicService>> Ip4ServiceCreate(EFI_HANDLE controller, EFI_HANDLE image) {
  Owned<Ip4NicService> service = TRY(Make<Ip4NicService>());
  TRY(service->Config2.TakeIfIndex());
  service->Nic.Controller = controller;
  service->Nic.Image = image;
  TRY(OpenLink(*service));
  TRY(Ip4IgmpInit(*service));
  service->MacText = TRY(NetMacStringOf(controller));
  service->DefaultInterface = TRY(Ip4InterfaceCreate(service->Nic));

  service->Timer = TRY(Event::Create(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, Ip4ServiceTick, service.Get()));
  TRY(service->Timer.SetTimer(TimerPeriodic, Seconds(1)));
  TRY(service->ReceiveRequest.Ip4InterfaceReceive(
      [](void* context, Packet frame) { Ip4InputFrame(*static_cast<Ip4NicService*>(context), std::move(frame)); },
      service.Get()));
  return service;
}

void Ip4ServiceUpdateMnp(Ip4NicService& service) {
  EFI_MANAGED_NETWORK_CONFIG_DATA wanted = service.MnpConfig;
  wanted.EnablePromiscuousReceive = service.Children.FindIf([](const Shared<Ip4ChildInstance>& child) {
    return child->Interface && child->ConfigData.AcceptPromiscuous != 0;
  }) != nullptr;
  if (wanted.EnablePromiscuousReceive == service.MnpConfig.EnablePromiscuousReceive) return;
  if (!EFI_ERROR(service.Nic.Mnp->Configure(service.Nic.Mnp.Get(), &wanted))) service.MnpConfig = wanted;
  service.ReceiveRequest.Resume();
}

Result<void> Ip4NicService::ReplaceDefaults(Shared<Ip4LinkInterface> interface, Ip4RtTable routes) {
  // The old interface goes last, since the users of its frames then hear of it.
  const Shared<Ip4LinkInterface> old = DefaultInterface;
  auto arp_uses = TRY(Vector<ProtocolUse>::WithSize(Children.size()));
  for (size_t i = 0; i < arp_uses.size(); ++i) {
    const Ip4ChildInstance& child = *Children[i];
    if (UsesDefaultAddress(child)) arp_uses[i] = TRY(interface->OpenArp(child.Handle));
  }
  for (size_t i = 0; i < arp_uses.size(); ++i) {
    Ip4ChildInstance& child = *Children[i];
    if (!UsesDefaultAddress(child)) continue;
    child.ArpUse = std::move(arp_uses[i]);
    child.Interface = interface;
  }
  // Moving it to the front can't fail: it is on the list already.
  Ip4LinkInterface** listed = Nic.Interfaces.FindIf([&](const auto* one) { return one == interface.Get(); });
  ASSERT(listed != nullptr);
  std::rotate(Nic.Interfaces.begin(), listed, listed + 1);
  State = interface->Configured ? Ip4ServiceState::kConfigured : Ip4ServiceState::kUnstarted;
  DefaultInterface = std::move(interface);
  DefaultRoutes = std::move(routes);
  ForgetNextHops();
  return {};
}

Result<void> Ip4NicService::DropDefaults() { return ReplaceDefaults(TRY(Ip4InterfaceCreate(Nic)), {}); }

void Ip4NicService::ForgetNextHops() {
  Ip4RtCacheClean(DefaultRoutes);
  for (const Shared<Ip4ChildInstance>& child : Children) {
    if (UsesDefaultAddress(*child)) Ip4RtCacheClean(child->RouteTable);
  }
}

}  // namespace netquad

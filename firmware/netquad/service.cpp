#include "netquad/service.h"

#include "lib/net/interface.h"
#include "netquad/config/dhcp.h"
#include "netquad/ip/input.h"

namespace netquad {

Ip4NicService& Ip4NicService::From(const EFI_SERVICE_BINDING_PROTOCOL& binding) {
  return ContainerOf<&Ip4NicService::children_>(Ip4Children::From(binding));
}

Ip4NicService::Ip4NicService() = default;

Ip4NicService::~Ip4NicService() {
  timer_.Close();
  link_.receive.Ip4InterfaceStopReceive();
  Ignore(Ip4Cfg2DhcpDestroy(config_));
  ip_.default_interface = {};
  // MNP's buffers go back while its child is there, and the child goes while its tokens' events are.
  Ip4ReassemblyTableClean(ip_.reassembly);
  Ignore(link_.nic.Mnp.Close());
}

Result<void> Ip4NicService::Start(EFI_HANDLE controller, EFI_HANDLE image) {
  TRY(config_.TakeIfIndex());
  const UINT32 room = TRY(Ip4LinkOpen(link_.nic, controller, image));
  ip_.packet_size.max = ip_.packet_size.plain = room - UINT32{kMinHeaderSize};
  TRY(Ip4IgmpInit(IpLayer()));
  config_.MacText = TRY(NetMacStringOf(controller));
  ip_.default_interface = TRY(Ip4InterfaceCreate(link_.nic));

  timer_ = TRY(Event::Create(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnTick, this));
  TRY(timer_.SetTimer(TimerPeriodic, Seconds(1)));
  return link_.receive.Ip4InterfaceReceive(
      [](void* context, Packet frame) {
        Ip4InputFrame(static_cast<Ip4NicService*>(context)->IpLayer(), std::move(frame));
      },
      this);
}

void EFIAPI Ip4NicService::OnTick(EFI_EVENT /*event*/, void* context) {
  const DriverCall call;
  static_cast<Ip4NicService*>(context)->Tick();
}

void Ip4NicService::Tick() {
  // These two make up for what has failed for want of memory.
  DeferredEvent::RunDueWork();
  link_.receive.Resume();

  Ip4ReassemblyTick(ip_.reassembly);
  children_.Tick();
  Ip4IgmpTick(IpLayer());
  // The cable may now lead to another network.
  if (Ip4LinkMediumReturned(link_.nic) && config_.Policy == Ip4Config2PolicyDhcp) Ip4Cfg2ReconfigureWork(config_);
}

Result<void> Ip4NicService::StartAutoConfig() { return Ip4Cfg2StartAutoConfig(config_); }

void Ip4NicService::UpdatePromiscuous() { Ip4LinkSetPromiscuous(link_, children_.WantPromiscuous()); }

Result<void> Ip4NicService::ReplaceDefaults(Shared<Ip4LinkInterface> interface, Ip4RtTable routes) {
  TRY(children_.MoveToDefault(interface));
  Ip4ReplaceDefaults(IpLayer(), std::move(interface), std::move(routes));
  return {};
}

Result<Owned<Ip4NicService>> Ip4ServiceCreate(EFI_HANDLE controller, EFI_HANDLE image) {
  Owned<Ip4NicService> service = TRY(Make<Ip4NicService>());
  TRY(service->Start(controller, image));
  return service;
}

}  // namespace netquad

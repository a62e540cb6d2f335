// IPv4 on one network controller: all that the driver keeps for it, from the start of the binding to its stop.
#pragma once

#include "netquad/child/child.h"
#include "netquad/child/delivery.h"
#include "netquad/config/config2.h"
#include "netquad/ip/igmp.h"
#include "netquad/ip/reassembly.h"
#include "netquad/ip/route.h"
#include "netquad/link/link.h"
#include "netquad/link/receiver.h"
#include "uefi/driver_model.h"

namespace netquad {

// How far the default interface is on its way to an address.
enum class Ip4ServiceState { kUnstarted, kStarted, kConfigured };

struct Ip4NicService {
  static constexpr UINT32 kSignature = 0x53345049;  // "IP4S"
  static Ip4NicService& From(const EFI_SERVICE_BINDING_PROTOCOL& binding);

  Ip4NicService() = default;
  Ip4NicService(const Ip4NicService&) = delete;
  Ip4NicService& operator=(const Ip4NicService&) = delete;
  // It must have no children left, and no datagram in a user's hands.
  ~Ip4NicService();

  // Replaces the default interface and routes, and takes along the children that use them. A failure changes nothing.
  Result<void> ReplaceDefaults(Shared<Ip4LinkInterface> interface, Ip4RtTable routes);
  // Leaves the service without a default address.
  Result<void> DropDefaults();
  // To be called when the default routes have changed.
  void ForgetNextHops();

  UINT32 Signature = kSignature;
  EFI_SERVICE_BINDING_PROTOCOL ServiceBinding{};
  Ip4ServiceState State = Ip4ServiceState::kUnstarted;

  Ip4Link Nic{};
  EFI_MANAGED_NETWORK_CONFIG_DATA MnpConfig{};
  Ip4FrameReceiveRequest ReceiveRequest{Nic};
  bool MediaPresent = true;
  // The longest payload that needs no fragments, with and without the share of IPsec taken off.
  UINT32 MaxPacketSize = 0;
  UINT32 PlainMaxPacketSize = 0;

  // It carries the address that the configuration protocol sets.
  Shared<Ip4LinkInterface> DefaultInterface;
  Ip4RtTable DefaultRoutes;
  Ip4ReassemblyTable Reassembly;
  Ip4IgmpState Igmp;

  Vector<Shared<Ip4ChildInstance>> Children;
  Ip4DeliveredList Delivered;

  // It names the variable of the stored settings.
  String MacText;
  Ip4Config2Data Config2{*this};
  Event Timer;
};

// A service that receives, but has neither settings nor protocols yet.
Result<Owned<Ip4NicService>> Ip4ServiceCreate(EFI_HANDLE controller, EFI_HANDLE image);

// Has MNP pass on the frames for other hosts exactly while a child wants them.
void Ip4ServiceUpdateMnp(Ip4NicService& service);

// Time is kept in the ticks of the service's timer, one a second.

constexpr UINT32 WholeSeconds(UINT32 microseconds) {
  constexpr UINT64 kPerSecond = 1'000'000;
  return static_cast<UINT32>((microseconds + kPerSecond - 1) / kPerSecond);
}

// Whether the time ran out with this tick. A count of 0 stands still.
constexpr bool CountDown(UINT32& seconds) {
  if (seconds == 0) return false;
  return --seconds == 0;
}

}  // namespace netquad

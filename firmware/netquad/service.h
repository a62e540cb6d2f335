// IPv4 on one network controller: all that the driver keeps for it, from the start of the binding to its stop. Each
// layer's record is private to the service and reached through that layer's accessor; ip/ gets the children as the
// sink of what it delivers, child/ and config/ get the service as a host.
#pragma once

#include "netquad/child/children.h"
#include "netquad/config/config2.h"
#include "netquad/ip/layer.h"
#include "netquad/link/record.h"
#include "uefi/driver_model.h"

namespace netquad {

class Ip4NicService final : Ip4ChildHost, Ip4ConfigHost {
 public:
  static Ip4NicService& From(const EFI_SERVICE_BINDING_PROTOCOL& binding);

  Ip4NicService();
  Ip4NicService(const Ip4NicService&) = delete;
  Ip4NicService& operator=(const Ip4NicService&) = delete;
  // It must have no children left, and no datagram in a user's hands.
  ~Ip4NicService();

  // Opens the link and begins to receive, but installs no protocols.
  Result<void> Start(EFI_HANDLE controller, EFI_HANDLE image);

  // The records, each for its own layer's code.
  Ip4LinkRecord& LinkLayer() { return link_; }
  Ip4IpLayer IpLayer() { return {ip_, link_.nic, children_}; }
  Ip4Children& ChildLayer() { return children_; }
  Ip4Config2Data& ConfigLayer() { return config_; }

 private:
  static void EFIAPI OnTick(EFI_EVENT event, void* context);
  void Tick();

  // Ip4ChildHost and Ip4ConfigHost.
  Ip4Children& Children() override { return children_; }
  Ip4IpLayer Ip() override { return IpLayer(); }
  const Ip4IpRecord& IpView() const override { return ip_; }
  Ip4Link& Link() override { return link_.nic; }
  Result<void> StartAutoConfig() override;
  void UpdatePromiscuous() override;
  Result<void> ReplaceDefaults(Shared<Ip4LinkInterface> interface, Ip4RtTable routes) override;
  Result<void> AddDefaultGateway(Ip4Address gateway) override;
  Result<void> ReplaceDefaultGateways(AddressList old, AddressList gateways) override;
  void DropFragments() override;

  // In this order, so that each goes before what it uses.
  Ip4LinkRecord link_;
  Ip4IpRecord ip_;
  Ip4Children children_{*this};
  Ip4Config2Data config_{*this};
  Event timer_;
};

// A service that receives, but has neither settings nor protocols yet.
Result<Owned<Ip4NicService>> Ip4ServiceCreate(EFI_HANDLE controller, EFI_HANDLE image);

}  // namespace netquad

// IPv4 on one network controller: all that the driver keeps for it, from the start of the binding to its stop. Each
// layer's record is private to the service. A layer gets what lies below it as a view to read and named operations
// (Ip4LinkOps, Ip4IpOps), never as a record to write: ip/ gets the link's, and the children as the sink of what it
// delivers; child/ and config/ get the service as a host, which hands out both layers' operations and the few steps
// that span layers.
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

  // The lower records to read; the upper ones for the binding to serve.
  const Ip4Link& LinkView() const { return link_.nic; }
  const Ip4IpRecord& IpView() const { return ip_; }
  Ip4Children& ChildLayer() { return children_; }
  Ip4Config2Data& ConfigLayer() { return config_; }
  // What ip/'s functions work on, as the receive hands them each frame.
  Ip4IpLayer IpLayer() { return {ip_, Ip4LinkOps(link_), children_}; }

 private:
  static void EFIAPI OnTick(EFI_EVENT event, void* context);
  void Tick();

  // Ip4ChildHost and Ip4ConfigHost.
  Ip4Children& Children() override { return children_; }
  Ip4IpOps Ip() override { return Ip4IpOps(IpLayer()); }
  Ip4LinkOps Link() override { return Ip4LinkOps(link_); }
  Result<void> StartAutoConfig() override;
  void UpdatePromiscuous() override;
  Result<void> ReplaceDefaults(Shared<Ip4LinkInterface> interface, Ip4RtTable routes) override;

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

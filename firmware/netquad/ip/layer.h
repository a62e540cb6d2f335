// What ip/ keeps for a service, and what it is handed of the layers beside it: the link beneath, and the children
// above as a sink.
#pragma once

#include "netquad/ip/igmp.h"
#include "netquad/ip/reassembly.h"
#include "netquad/ip/route.h"
#include "netquad/link/ops.h"

namespace netquad {

// The longest payload that needs no fragments.
struct Ip4PacketSize {
  // What the link leaves, and what IPsec leaves of that while a driver is there. Each datagram's hand-over to IPsec
  // sets the second anew (ipsec.h).
  UINT32 plain = 0;
  UINT32 max = 0;
};

struct Ip4IpRecord {
  // It carries the address that the configuration protocol sets.
  Shared<Ip4LinkInterface> default_interface;
  Ip4RtTable default_routes;
  Ip4ReassemblyTable reassembly;
  Ip4IgmpState igmp;
  Ip4PacketSize packet_size;
};

// What ip/ hands up: the children, which child/ keeps, implement it.
class Ip4DeliverySink {
 public:
  // A whole datagram for this host, without its header, whose Ip4PacketInfo is set.
  virtual void Deliver(Packet datagram) = 0;
  // A redirect that a gateway on the interface's link sent for a pair. Only a hop that the sender is now changes.
  virtual void Redirect(const Ip4LinkInterface& interface, Ip4Address destination, Ip4Address source, Ip4Address sender,
                        Ip4Address gateway) = 0;
  // The default routes have changed, so what was found with them no longer holds.
  virtual void ForgetNextHops() = 0;

 protected:
  ~Ip4DeliverySink() = default;
};

// What ip/'s functions work on: its own record, and of the layers beside it what they let it have.
struct Ip4IpLayer {
  Ip4IpRecord& own;
  Ip4LinkOps link;
  Ip4DeliverySink& sink;
};

// Has the default routes, and every table that leans on them, forget their next hops.
void Ip4ForgetNextHops(Ip4IpLayer ip);

// The changes that the configuration makes to the record. Each one that changes the default routes has the next hops
// forgotten.

// Makes the interface the default one, with these routes. The old one goes last, since the users of its frames then
// hear of it.
void Ip4ReplaceDefaults(Ip4IpLayer ip, Shared<Ip4LinkInterface> interface, Ip4RtTable routes);
// A default route through the gateway. EFI_ACCESS_DENIED if there is one.
Result<void> Ip4AddDefaultGateway(Ip4IpLayer ip, Ip4Address gateway);
// Has the default routes go through the new gateways in place of the old ones. A failure changes nothing.
Result<void> Ip4ReplaceDefaultGateways(Ip4IpLayer ip, AddressList old, AddressList gateways);
// Gives up the datagrams whose fragments are still on their way.
void Ip4DropFragments(Ip4IpLayer ip);

}  // namespace netquad

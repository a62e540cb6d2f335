// What the layers above have of ip/: its record to read, and the few changes that they may ask of it, each by name.
// Nothing above ip/ writes its record; what spans the layers (a new default interface, which the children follow) is
// the service's.
#pragma once

#include "netquad/ip/igmp.h"
#include "netquad/ip/layer.h"
#include "netquad/ip/output.h"

namespace netquad {

class Ip4IpOps {
 public:
  explicit Ip4IpOps(Ip4IpLayer ip) : ip_(ip) {}

  const Ip4IpRecord& View() const { return ip_.own; }

  // Sends a child's datagram (output.h).
  Result<void> Send(const Ip4Sender& sender, Packet packet, const Ip4Envelope& envelope) {
    return Ip4PacketOutput(ip_, sender, std::move(packet), envelope);
  }
  // Joins and leaves of a group, counted across the children (igmp.h).
  Result<void> JoinGroup(Ip4Address group) { return Ip4IgmpJoin(ip_, group); }
  Result<void> LeaveGroup(Ip4Address group) { return Ip4IgmpLeave(ip_, group); }

  // The configuration's changes to the default routes and the reassembly (layer.h).
  Result<void> AddDefaultGateway(Ip4Address gateway) { return Ip4AddDefaultGateway(ip_, gateway); }
  Result<void> ReplaceDefaultGateways(AddressList old, AddressList gateways) {
    return Ip4ReplaceDefaultGateways(ip_, old, gateways);
  }
  void DropFragments() { Ip4DropFragments(ip_); }

 private:
  Ip4IpLayer ip_;
};

}  // namespace netquad

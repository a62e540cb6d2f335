// A payload's way out: through IPsec, to its next hop, and in fragments if it doesn't fit the link.
#pragma once

#include "netquad/ip/header.h"
#include "netquad/ip/layer.h"

namespace netquad {

struct Ip4Envelope {
  // Without its version, lengths and checksum. Only a raw-data child gives the identification.
  EFI_IP4_HEADER head{};
  // They must be valid.
  ByteSpan options{};
  // Zero leaves the next hop to the routes.
  Ip4Address gateway{};
};

// Where the identifications of datagrams begin.
void Ip4IdSeed(UINT32 seed);

// A child on whose behalf a datagram is sent.
struct Ip4Sender {
  Ip4LinkInterface& interface;
  // Tried before the default routes.
  Ip4RtTable& routes;
  // The header is the child's own, and the datagram is not cut into fragments.
  bool is_raw;
  Ip4SendReport& report;
};

// Sends a child's datagram. The packet must have room for the header. After a failure the report is never Sent.
Result<void> Ip4PacketOutput(Ip4IpLayer ip, const Ip4Sender& sender, Packet packet, const Ip4Envelope& envelope);

// The same for the driver's own. A source of zero stands for the address of the interface that it leaves by.
Result<void> Ip4PacketOutput(Ip4IpLayer ip, Packet packet, const Ip4Envelope& envelope);

}  // namespace netquad

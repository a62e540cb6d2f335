// A payload's way out: through IPsec, to its next hop, and in fragments if it doesn't fit the link.
#pragma once

#include "netquad/ip/header.h"
#include "netquad/link/link.h"

namespace netquad {

struct Ip4ChildInstance;
struct Ip4NicService;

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

// Sends a child's datagram. The packet must have room for the header. After a failure the report is never Sent.
Result<void> Ip4PacketOutput(Ip4ChildInstance& child, Packet packet, const Ip4Envelope& envelope,
                             Ip4SendReport& report);

// The same for the driver's own. A source of zero stands for the address of the interface that it leaves by.
Result<void> Ip4PacketOutput(Ip4NicService& service, Packet packet, const Ip4Envelope& envelope);

}  // namespace netquad

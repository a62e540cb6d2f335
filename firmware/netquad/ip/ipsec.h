// The hand-over of each datagram to an IPsec driver, if the machine has one.
#pragma once

#include "netquad/ip/header.h"
#include "netquad/ip/layer.h"
#include "uefi/ipsec.h"

namespace netquad {

// For the life of the image, so that no datagram has to look for a driver that isn't there.
Result<void> Ip4IpSecWatch();
void Ip4IpSecUnwatch();

// Lets IPsec change the header, the options and the payload, or refuse the datagram. A packet that it replaces lives
// as long as the new one, which has head room. An inbound header that comes back all zero was that of a tunnel: the
// packet then begins with the inner one.
//
// Each call, whatever its direction and outcome, first sets `size.max` anew: `size.plain` less IPsec's share while a
// driver is there and enabled, else `size.plain`. So the size that children see follows the last datagram.
Result<void> Ip4IpSecHook(Ip4PacketSize& size, EFI_HANDLE controller, EFI_IP4_HEADER& head, ByteSpan& options,
                          Packet& packet, EFI_IPSEC_TRAFFIC_DIR direction);

inline bool IsTunnelled(const EFI_IP4_HEADER& head) { return BytesEqual(BytesOf(head), BytesOf(EFI_IP4_HEADER{})); }

}  // namespace netquad

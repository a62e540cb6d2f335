// Whether a host may take the address that a DHCP server leases it. RFC 1122 leaves 0.0.0.0/8 to a host that is
// starting, as a source alone, and 127.0.0.0/8 to its own loopback; the rest follows from the address's class and mask.
#pragma once

#include <optional>

#include "lib/base/result.h"
#include "lib/base/string.h"
#include "lib/net/address.h"
#include "uefi/dhcp4.h"

// Why no host may take the lease's address, as the rest of a sentence that begins with the address and its mask; none
// when one may.
std::optional<AsciiView> Dhcp4LeaseFault(const EFI_DHCP4_MODE_DATA& lease);

// EFI_PROTOCOL_ERROR for a lease that no host may take, told in a line on the debug port that begins with `taker`.
Result<void> Dhcp4CheckLease(AsciiView taker, const EFI_DHCP4_MODE_DATA& lease);

// The first router of the lease, in the server's order of preference, that a host on its subnet may send through
// (NetIp4RouterFault); 0.0.0.0 when there is none. They are those of the router option, or without one the router of
// the mode data. Each before it is passed over with a line on the debug port that begins with `taker`.
Ip4Address Dhcp4FirstUsableRouter(AsciiView taker, const EFI_DHCP4_MODE_DATA& lease,
                                  const EFI_DHCP4_PACKET_OPTION* routers);

// ICMP (RFC 792). The driver answers echoes and follows redirects; all other messages are the children's.
#pragma once

#include <optional>

#include "netquad/ip/header.h"
#include "netquad/ip/layer.h"

namespace netquad {

// The types and codes that a child's mode data lists.
std::span<const EFI_IP4_ICMP_TYPE> Ip4IcmpSupportedList();

void Ip4IcmpInput(Ip4IpLayer ip, Packet message);

// The protocol of the datagram that an error message is about; none for any other message.
std::optional<UINT8> Ip4IcmpQuotedProtocol(const NET_BUFFER& message);

}  // namespace netquad

// ICMP (RFC 792). The driver answers echoes and follows redirects; all other messages are the children's.
#pragma once

#include <optional>

#include "netquad/ip/header.h"

namespace netquad {

struct Ip4NicService;

// The types and codes that a child's mode data lists.
std::span<const EFI_IP4_ICMP_TYPE> Ip4IcmpSupportedList();

void Ip4IcmpInput(Ip4NicService& service, Packet message);

// The protocol of the datagram that an error message is about; none for any other message.
std::optional<UINT8> Ip4IcmpQuotedProtocol(const NET_BUFFER& message);

}  // namespace netquad

// A frame's way in: checked, put together with its fellow fragments, through IPsec, and on to whoever wants it.
#pragma once

#include "lib/net/packet.h"
#include "netquad/ip/layer.h"

namespace netquad {

// What is malformed or meant for another host is dropped without a word.
void Ip4InputFrame(Ip4IpLayer ip, Packet frame);

}  // namespace netquad

// A frame's way in: checked, put together with its fellow fragments, through IPsec, and on to whoever wants it.
#pragma once

#include "lib/net/packet.h"

namespace netquad {

struct Ip4NicService;

// What is malformed or meant for another host is dropped without a word.
void Ip4InputFrame(Ip4NicService& service, Packet frame);

}  // namespace netquad

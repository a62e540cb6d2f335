// Address resolution (RFC 826) for IPv4 on Ethernet, over the managed network.
#pragma once

#include "board/network/driver.h"

namespace board {

extern const Layer kArpLayer;

}  // namespace board

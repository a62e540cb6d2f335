// The TCP service, over children of the IPv4 driver. It opens connections from a given address, and accepts none.
#pragma once

#include "board/network/driver.h"

namespace board {

extern const Layer kTcpLayer;

}  // namespace board

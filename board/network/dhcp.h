// The DHCP client (RFC 2131). Each child obtains a lease by itself; none renews or releases it.
#pragma once

#include "board/network/driver.h"

namespace board {

extern const Layer kDhcpLayer;

}  // namespace board

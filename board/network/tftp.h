// The TFTP client (RFC 1350) with the options of RFC 2347 to 2349. It only reads, and knows no multicast.
#pragma once

#include "board/network/driver.h"

namespace board {

extern const Layer kTftpLayer;

}  // namespace board

// Makes a block device of each disk on a SCSI channel.
#pragma once

#include "board/network/driver.h"

namespace board {

std::unique_ptr<Driver> MakeScsiDiskDriver();

}  // namespace board

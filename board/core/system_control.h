// The runtime services that are neither variables nor time: reset and the monotonic count's high half. The board has no
// wake-up alarm, takes no capsules and runs no operating system, and says so.
#pragma once

#include "board/core/device.h"

namespace board {

// Needs the variable services.
class SystemControl final : public Device {
 public:
  void PowerOn() override;
};

}  // namespace board

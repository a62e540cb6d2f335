// The HII database and string protocols.
#pragma once

#include "board/core/device.h"

namespace board {

// Keeps packages of every type, but looks only into strings. It has no package notifications and no keyboard layouts.
class HiiDatabase final : public Device {
 public:
  void PowerOn() override;
  void PowerOff() override;
};

}  // namespace board

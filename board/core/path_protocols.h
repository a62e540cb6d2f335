// The device-path protocols: utilities, to text and from text.
#pragma once

#include "board/core/device.h"

namespace board {

class PathProtocols final : public Device {
 public:
  void PowerOn() override;
};

}  // namespace board

// The random-number protocol, served from the host's own source. It knows one algorithm, the raw one.
#pragma once

#include "board/core/device.h"

namespace board {

class RandomNumbers final : public Device {
 public:
  void PowerOn() override;
};

}  // namespace board

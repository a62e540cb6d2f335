// The decompression protocol. The data are not trusted: damage is EFI_INVALID_PARAMETER.
#pragma once

#include "board/core/device.h"

namespace board {

class Decompression final : public Device {
 public:
  void PowerOn() override;
};

}  // namespace board

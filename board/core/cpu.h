// The processor's architectural protocol, of which only the timer works. It counts the board's time in nanoseconds.
#pragma once

#include "board/core/device.h"
#include "uefi/architectural.h"

namespace board {

class Cpu final : public Device {
 public:
  void PowerOn() override;

 private:
  EFI_CPU_ARCH_PROTOCOL protocol_{};
};

}  // namespace board

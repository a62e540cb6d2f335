// The form browser: runs the drivers' setup pages, which the display engine draws.
#pragma once

#include "board/core/device.h"

namespace board {

class FormBrowser final : public Device {
 public:
  void PowerOn() override;
  void PowerOff() override;
};

}  // namespace board

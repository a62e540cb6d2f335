// The HII database and string protocols.
#pragma once

#include "board/core/device.h"

namespace board {

// Keeps packages of every type, but looks only into strings. It has no package notifications and no keyboard layouts.
class HiiDatabase final : public Device {
 public:
  // Without forms it refuses a list that holds any, with EFI_INVALID_PARAMETER, as some firmware's database does.
  explicit HiiDatabase(bool takes_forms = true);
  void PowerOn() override;
  void PowerOff() override;
};

}  // namespace board

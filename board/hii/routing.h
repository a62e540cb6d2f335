// The HII configuration routing protocol: hands each configuration string to the page that its header names.
#pragma once

#include <span>

#include "board/core/device.h"

namespace board {

class HiiConfigRouting final : public Device {
 public:
  void PowerOn() override;
};

// The device path of `driver` with its end node, as headers and package lists hold it. Empty if it has none.
std::span<const UINT8> DevicePathBytesOf(EFI_HANDLE driver);

}  // namespace board

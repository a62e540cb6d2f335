// The network drivers that the board brings: those beneath the IPv4 driver, and those above it.
#pragma once

#include "board/core/device.h"
#include "board/network/driver.h"

namespace board {

// Needs DeferredCalls, and the variable store for the VLANs.
class NetworkStack final : public Device {
 public:
  void PowerOn() override;
  void PowerOff() override;

 private:
  std::vector<std::unique_ptr<Driver>> drivers_;
};

}  // namespace board

// The driver that owns the cards. It puts the managed network and the VLAN configuration on each, and gives every VLAN
// a child handle with a managed network of its own.
#pragma once

#include "board/network/managed.h"

namespace board {

class LinkDriver final : public Driver {
 public:
  LinkDriver() : Driver(u"Managed Network Driver") {}

 private:
  class Port;

  Result<void> Supported(EFI_HANDLE controller, const EFI_DEVICE_PATH_PROTOCOL* remaining) override;
  Result<void> Start(EFI_HANDLE controller, const EFI_DEVICE_PATH_PROTOCOL* remaining) override;
  Result<void> Stop(EFI_HANDLE controller, UINTN child_count, const EFI_HANDLE* children) override;

  FrameLoans loans_;
  std::map<EFI_HANDLE, std::shared_ptr<Port>> ports_;
};

}  // namespace board

#include "board/network/stack.h"

#include "board/core/decline.h"
#include "board/network/arp.h"
#include "board/network/dhcp.h"
#include "board/network/link.h"
#include "board/network/scsi_disk.h"
#include "board/network/tcp.h"
#include "board/network/tftp.h"
#include "lib/base/scope.h"

namespace board {

void NetworkStack::PowerOn() {
  drivers_.push_back(std::make_unique<LinkDriver>());
  for (const Layer* layer : {&kArpLayer, &kDhcpLayer, &kTftpLayer, &kTcpLayer})
    drivers_.push_back(std::make_unique<LayerDriver>(*layer));
  drivers_.push_back(MakeScsiDiskDriver());
}

// The power may go in the midst of an image's work, so the owners must not call into any image as they let go. They
// are shown a firmware in which nothing is left.
void NetworkStack::PowerOff() {
  EFI_BOOT_SERVICES emptied = *gBS;
  Decline<EFI_NOT_FOUND>(emptied.HandleProtocol, emptied.OpenProtocol, emptied.CloseProtocol,
                         emptied.UninstallProtocolInterface);
  const ScopedValue substitute(gBS, &emptied);
  while (!drivers_.empty()) drivers_.pop_back();
}

}  // namespace board

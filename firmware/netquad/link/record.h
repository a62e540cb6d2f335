// What link/ keeps for a service, and the MNP child's life under it.
#pragma once

#include "netquad/link/receiver.h"

namespace netquad {

// What link/ keeps for a service: the controller's MNP child, its addresses with their ARP children, the frames on
// their way out, and the receive.
struct Ip4LinkRecord {
  Ip4Link nic{};
  Ip4FrameReceiveRequest receive{nic};
};

// Opens and configures the MNP child. Gives the room for a datagram in one frame.
Result<UINT32> Ip4LinkOpen(Ip4Link& link, EFI_HANDLE controller, EFI_HANDLE image);

// Has MNP pass on the frames for other hosts, or stop. The receive is posted again, if a failure has ended it.
void Ip4LinkSetPromiscuous(Ip4LinkRecord& link, bool wanted);

// Whether the cable has come back since the last look, when it may lead to another network.
bool Ip4LinkMediumReturned(Ip4Link& link);

}  // namespace netquad

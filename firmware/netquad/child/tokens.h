// A child's transmit and receive tokens, from when they are handed in until they are completed or cancelled.
#pragma once

#include "netquad/child/child.h"

namespace netquad {

class Ip4Children;

// The datagram is sent from the user's own buffers; its token completes when no frame points into them any more. A
// token that is refused is not signalled.
Result<void> Ip4ChildTransmit(Ip4ChildInstance& child, EFI_IP4_COMPLETION_TOKEN* token);
Result<void> Ip4ChildReceive(Ip4ChildInstance& child, EFI_IP4_COMPLETION_TOKEN* token);
// Null stands for all.
Result<void> Ip4ChildCancel(Ip4ChildInstance& child, EFI_IP4_COMPLETION_TOKEN* token);

// Completes every token with EFI_ABORTED. EFI_DEVICE_ERROR if any remains.
Result<void> Ip4ChildCancelTokens(Ip4ChildInstance& child);

// Once a second: cancels the transmits, of all children, whose time is up.
void Ip4TxTokenAge(Ip4Children& children);

}  // namespace netquad

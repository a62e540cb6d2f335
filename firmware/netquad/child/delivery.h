// Handing received datagrams to the children that want them. The only one that does gets the frames' own bytes.
#pragma once

#include "lib/services/event.h"
#include "netquad/child/child.h"

namespace netquad {

// A child whose waiting datagrams weigh this much gets no more until it reads.
inline constexpr size_t kMaxReceivedWeight = size_t{1} << 20;

// A datagram in a user's hands, until the user signals that it is done. It may outlive the child.
struct Ip4ReceiveWrap;

// The datagrams in users' hands. It changes only at TPL_NOTIFY, at which users recycle.
using Ip4DeliveredList = Vector<Owned<Ip4ReceiveWrap>>;

struct Ip4ReceiveWrap {
  Packet Data;
  Owned<EFI_IP4_RECEIVE_DATA> RxData;
  Event RecycleSignal;
  // The list that holds it, once it is handed over: the service's children's, which outlives it.
  Ip4DeliveredList* Holder = nullptr;
};

// Matches the child's waiting datagrams with its tokens. Without memory the datagram stays where it is.
Result<void> Ip4ChildDeliver(Ip4ChildInstance& child);

}  // namespace netquad

// The driver's use of one network controller: its MNP child, the addresses that it has there, and the frames that are
// on their way out.
#pragma once

#include "lib/base/function_ref.h"
#include "lib/net/address.h"
#include "lib/net/packet.h"
#include "lib/net/service.h"
#include "netquad/link/deferred.h"
#include "netquad/link/interface.h"
#include "uefi/managed_network.h"

namespace netquad {

inline constexpr UINT16 kEtherTypeIp4 = 0x0800;

// What a packet counts against the limits on memory. Each run may pin a whole receive buffer, however short it is.
inline size_t WeightOf(const NET_BUFFER& packet) {
  constexpr size_t kReceiveBufferSize = 2048;
  return packet.TotalSize + packet.BlockOpNum * kReceiveBufferSize;
}

// The weight of the driver's own frames that may wait for ARP. Strangers cause these, by asking for echoes.
inline constexpr size_t kMaxUnresolvedWeight = size_t{2} << 20;

// How the frames of a child's datagram have fared. Only link/ writes it, as each frame ends; the child reads it once
// the last has. The child keeps it beside the buffers that it lends to the datagram, and every frame holds a packet
// over those buffers, so the loan, and the report with it, ends only after the last frame has written to it: the
// frames' pointer to it can't dangle.
struct Ip4SendReport {
  // The first failure of any of them.
  EFI_STATUS Status = EFI_SUCCESS;
  // The final frame was accepted, and has come to its end.
  bool Sent = false;
};

// The datagram that a frame belongs to.
struct Ip4FrameOrigin {
  // Null for the driver's own.
  Ip4SendReport* Report;
  UINT64 Datagram;
  // Whether the frame is the last of its datagram to be handed over.
  bool IsFinal;
};

struct Ip4ArpWaitQueue;
struct Ip4Link;

// Where a frame is on its way out. It waits for ARP, or starts with MNP.
enum class Ip4FrameState : UINT8 {
  kWaiting,
  kResolved,
  kSent,
  // It will never leave, but its sender has yet to hear of it. A sender that cancels on hearing of the first must
  // still find the others.
  kFailed,
};

struct Ip4FrameSendRequest {
  Ip4Link* Nic;
  // Only for comparing.
  const Ip4LinkInterface* Interface;
  Ip4FrameOrigin Origin;
  // The order of making, in which frames are sent and cancelled wherever the list holds them.
  UINT64 Number;
  Ip4FrameState State;
  // While it waits.
  Ip4ArpWaitQueue* Queue;
  // The order of failures, in which their senders hear of them.
  UINT64 FailedAt;
  bool IsToBeCancelled;
  Packet Data;
  EFI_MAC_ADDRESS DstMac;
  EFI_MAC_ADDRESS SrcMac;
  Owned<EFI_MANAGED_NETWORK_TRANSMIT_DATA> MnpTxData;
  EFI_MANAGED_NETWORK_COMPLETION_TOKEN MnpToken;
  DeferredEvent OnSent;
};

// The request for the hardware address of one next hop, for the frames that wait for it.
struct Ip4ArpWaitQueue {
  Ip4Link* Nic;
  // Null once the request is being cancelled.
  Ip4LinkInterface* Interface;
  EFI_IPv4_ADDRESS Ip;
  // Stays zero if ARP fails.
  EFI_MAC_ADDRESS Mac;
  DeferredEvent OnResolved;
};

struct Ip4Link {
  EFI_HANDLE Controller;
  // The agent of all that the driver opens.
  EFI_HANDLE Image;
  Service<EFI_MANAGED_NETWORK_PROTOCOL> Mnp;
  // As MNP has it now.
  EFI_MANAGED_NETWORK_CONFIG_DATA MnpConfig;
  // As it was at the start.
  EFI_SIMPLE_NETWORK_MODE SnpMode;
  bool MediaPresent = true;
  // Each interface is on it for as long as it lives, the default one first.
  Vector<Ip4LinkInterface*> Interfaces;

  Vector<Owned<Ip4ArpWaitQueue>> ArpQues;
  // Every frame from its listing until it ends, as its one owner; each one's state tells where it is.
  Vector<Owned<Ip4FrameSendRequest>> Frames;

  size_t UnresolvedWeight;
  UINT64 FailureCount = 0;
  UINT64 FrameCount = 0;
  UINT64 DatagramCount;
};

Result<EFI_MAC_ADDRESS> Ip4MulticastMacOf(const Ip4Link& link, Ip4Address group);

// Sends a packet as one frame through one of the link's interfaces. A frame that is refused here is not reported to its
// origin.
Result<void> Ip4InterfaceSendFrame(Ip4Link& link, Ip4LinkInterface& interface, Packet packet, Ip4Address next_hop,
                                   const Ip4FrameOrigin& origin);

// Ends the frames that match: with `status`, or with that of MNP if it has them already.
void Ip4InterfaceCancelFrames(Ip4Link& link, EFI_STATUS status, FunctionRef<bool(const Ip4FrameSendRequest&)> matches);

}  // namespace netquad

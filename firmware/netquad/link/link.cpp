#include "netquad/link/link.h"

namespace netquad {
namespace {

using Frame = Ip4FrameSendRequest;
using State = Ip4FrameState;

void Finish(Owned<Frame> frame, EFI_STATUS status) {
  Ip4SendReport* report = frame->Origin.Report;
  if (report == nullptr) return;
  if (!EFI_ERROR(report->Status)) report->Status = status;
  report->Sent |= frame->Origin.IsFinal;
}

// Takes the frame off the list, which owned it. The frame ends when the owner that this gives goes.
[[nodiscard]] Owned<Frame> Take(Ip4Link& link, Frame& frame) {
  const Owned<Frame>* listed = link.Frames.FindIf([&frame](const Owned<Frame>& one) { return one.Get() == &frame; });
  return link.Frames.Take(link.Frames.IndexOf(listed));
}

// A frame is listed before MNP or ARP may hear of it, so that their answer can find it. The list owns it from here on.
Result<Frame*> ListFrame(Ip4Link& link, Owned<Frame> frame, State state) {
  Frame* listed = frame.Get();
  listed->State = state;
  TRY(link.Frames.Append(std::move(frame)));
  return listed;
}

// The matching frame that was made first, whatever its place in the list.
Frame* Earliest(Ip4Link& link, auto&& matches) {
  Frame* earliest = nullptr;
  for (const Owned<Frame>& frame : link.Frames) {
    if (matches(*frame) && (earliest == nullptr || frame->Number < earliest->Number)) earliest = frame.Get();
  }
  return earliest;
}

bool IsAnyIn(const Ip4Link& link, auto&& matches) {
  return link.Frames.FindIf([&](const Owned<Frame>& frame) { return matches(*frame); }) != nullptr;
}

void Ip4FrameSentWork(Frame& frame) { Finish(Take(*frame.Nic, frame), frame.MnpToken.Status); }

void GiveUp(Ip4Link& link, Frame& frame, EFI_STATUS status) {
  frame.State = State::kFailed;
  frame.FailedAt = link.FailureCount++;
  frame.MnpToken.Status = status;
}

void FinishFailed(Ip4Link& link) {
  for (;;) {
    Frame* first = nullptr;
    for (const Owned<Frame>& frame : link.Frames) {
      if (frame->State == State::kFailed && (first == nullptr || frame->FailedAt < first->FailedAt))
        first = frame.Get();
    }
    if (first == nullptr) return;
    Ip4FrameSentWork(*first);
  }
}

Result<Owned<Frame>> MakeFrame(Ip4Link& link, const Ip4LinkInterface& interface, Packet packet,
                               const Ip4FrameOrigin& origin) {
  Owned<Frame> frame = TRY(Make<Frame>());
  frame->Nic = &link;
  frame->Interface = &interface;
  frame->Origin = origin;
  frame->Number = link.FrameCount++;
  frame->SrcMac = link.SnpMode.CurrentAddress;
  frame->MnpTxData = TRY(MakeFragmentRecord<EFI_MANAGED_NETWORK_TRANSMIT_DATA>(packet));
  frame->MnpTxData->DestinationAddress = &frame->DstMac;
  frame->MnpTxData->SourceAddress = &frame->SrcMac;
  frame->MnpTxData->ProtocolType = kEtherTypeIp4;
  frame->MnpTxData->DataLength = packet->TotalSize;
  frame->Data = std::move(packet);
  TRY(frame->OnSent.Create<Ip4FrameSentWork>(*frame));
  frame->MnpToken = {
      .Event = frame->OnSent.Get(), .Status = EFI_NOT_READY, .Packet = {.TxData = frame->MnpTxData.Get()}};
  return frame;
}

// A frame that was not handed to MNP, given back to the caller with the reason. It has no frame if MNP took it.
struct [[nodiscard]] Refusal {
  Owned<Frame> frame;
  EFI_STATUS status = EFI_SUCCESS;
};

// Lists the frame and hands it to MNP. An accepted frame is the list's, and may be gone by the return; one that can't
// be listed, or that MNP refuses, comes back in the result, off the list.
Refusal Transmit(Ip4Link& link, Owned<Frame> frame) {
  // The list gains an empty place first, so that a frame that finds none is still here to give back.
  if (const Result<void> place = link.Frames.Append(nullptr); !place) return {std::move(frame), place.Status()};
  Frame& sent = *frame;
  sent.State = State::kSent;
  link.Frames.back() = std::move(frame);
  const EFI_STATUS status = link.Mnp->Transmit(link.Mnp.Get(), &sent.MnpToken);
  if (!EFI_ERROR(status)) return {};
  return {Take(link, sent), status};
}

size_t UnresolvedWeightOf(const Frame& frame) { return frame.Origin.Report == nullptr ? WeightOf(frame.Data) : 0; }

void StartWaiting(Ip4Link& link, Ip4ArpWaitQueue& queue, Frame& frame) {
  link.UnresolvedWeight += UnresolvedWeightOf(frame);
  frame.Queue = &queue;
}

void StopWaiting(Ip4Link& link, Frame& frame) {
  link.UnresolvedWeight -= UnresolvedWeightOf(frame);
  frame.Queue = nullptr;
}

[[nodiscard]] Owned<Ip4ArpWaitQueue> TakeQueue(Ip4Link& link, const Ip4ArpWaitQueue& queue) {
  const auto* listed = link.ArpQues.FindIf([&queue](const auto& one) { return one.Get() == &queue; });
  return link.ArpQues.Take(link.ArpQues.IndexOf(listed));
}

void Ip4ArpResolvedWork(Ip4ArpWaitQueue& queue) {
  if (queue.Interface == nullptr) return;
  Ip4Link& link = *queue.Nic;
  // Off the list before any frame moves on, so that a frame sent meanwhile to the same hop asks anew. It goes when this
  // work returns, which is the last that its event does with it.
  const Owned<Ip4ArpWaitQueue> answered = TakeQueue(link, queue);
  const bool is_resolved = queue.Mac != EFI_MAC_ADDRESS{};
  for (const Owned<Frame>& frame : link.Frames) {
    if (frame->State != State::kWaiting || frame->Queue != &queue) continue;
    frame->DstMac = queue.Mac;
    StopWaiting(link, *frame);
    if (is_resolved) {
      frame->State = State::kResolved;
    } else {
      GiveUp(link, *frame, EFI_NO_MAPPING);
    }
  }

  FinishFailed(link);
  while (Frame* frame = Earliest(link, [](const Frame& one) { return one.State == State::kResolved; })) {
    Refusal refusal = Transmit(link, Take(link, *frame));
    if (refusal.frame) Finish(std::move(refusal.frame), refusal.status);
  }
}

Result<void> WaitForArp(Ip4Link& link, Ip4LinkInterface& interface, EFI_IPv4_ADDRESS next_hop, Owned<Frame> frame) {
  if (link.UnresolvedWeight + UnresolvedWeightOf(*frame) > kMaxUnresolvedWeight) return Error(EFI_OUT_OF_RESOURCES);
  const auto is_for_next_hop = [&](const auto& queue) {
    return queue->Interface == &interface && queue->Ip == next_hop;
  };
  if (Owned<Ip4ArpWaitQueue>* queue = link.ArpQues.FindIf(is_for_next_hop)) {
    StartWaiting(link, **queue, *TRY(ListFrame(link, std::move(frame), State::kWaiting)));
    return {};
  }

  Owned<Ip4ArpWaitQueue> made = TRY(Make<Ip4ArpWaitQueue>());
  TRY(made->OnResolved.Create<Ip4ArpResolvedWork>(*made));
  made->Nic = &link;
  made->Interface = &interface;
  made->Ip = next_hop;
  // Both are listed before the request, whose answer may come before it returns.
  Frame& waiting = *TRY(ListFrame(link, std::move(frame), State::kWaiting));
  Ip4ArpWaitQueue& queue = *made;
  if (const Result<void> listed = link.ArpQues.Append(std::move(made)); !listed) {
    Take(link, waiting).Reset();
    return listed;
  }
  StartWaiting(link, queue, waiting);
  const EFI_STATUS status = interface.Arp->Request(interface.Arp.Get(), &queue.Ip, queue.OnResolved.Get(), &queue.Mac);
  if (!EFI_ERROR(status) || status == EFI_NOT_READY) return {};
  StopWaiting(link, waiting);
  // Neither was ever MNP's or ARP's, so neither is reported.
  Take(link, waiting).Reset();
  TakeQueue(link, queue).Reset();
  return status;
}

void CancelIdleArpRequests(Ip4Link& link) {
  const auto is_idle = [&link](const Owned<Ip4ArpWaitQueue>& queue) {
    return !IsAnyIn(link, [&queue](const Frame& frame) { return frame.Queue == queue.Get(); });
  };
  while (Owned<Ip4ArpWaitQueue>* idle = link.ArpQues.FindIf(is_idle)) {
    const Owned<Ip4ArpWaitQueue> queue = link.ArpQues.Take(link.ArpQues.IndexOf(idle));
    EFI_ARP_PROTOCOL* arp = std::exchange(queue->Interface, nullptr)->Arp.Get();
    arp->Cancel(arp, &queue->Ip, queue->OnResolved.Get());
  }
}

void CancelMarkedTransmits(Ip4Link& link) {
  while (Frame* marked = Earliest(link, [](const Frame& frame) { return frame.IsToBeCancelled; })) {
    marked->IsToBeCancelled = false;
    link.Mnp->Cancel(link.Mnp.Get(), &marked->MnpToken);
    // A frame that had left already is no longer MNP's, and only its work remains.
    DeferredEvent::RunDueWork();
  }
}

}  // namespace

Result<EFI_MAC_ADDRESS> Ip4MulticastMacOf(const Ip4Link& link, Ip4Address group) {
  EFI_IP_ADDRESS address{};
  address.v4 = group;
  EFI_MAC_ADDRESS mac{};
  TRY(link.Mnp->McastIpToMac(link.Mnp.Get(), false, &address, &mac));
  return mac;
}

Result<void> Ip4InterfaceSendFrame(Ip4Link& link, Ip4LinkInterface& interface, Packet packet, Ip4Address next_hop,
                                   const Ip4FrameOrigin& origin) {
  ASSERT(interface.Configured && &interface.Link() == &link);
  Owned<Frame> frame = TRY(MakeFrame(link, interface, std::move(packet), origin));
  if (next_hop == kIp4Broadcast) {
    frame->DstMac = link.SnpMode.BroadcastAddress;
  } else if (next_hop.IsMulticast()) {
    frame->DstMac = TRY(Ip4MulticastMacOf(link, next_hop));
  } else {
    if (!interface.Arp) return Error(EFI_NO_MAPPING);
    const EFI_IPv4_ADDRESS target = next_hop;
    const EFI_STATUS cached = interface.Arp->Request(interface.Arp.Get(), &target, nullptr, &frame->DstMac);
    if (cached == EFI_NOT_READY) return WaitForArp(link, interface, target, std::move(frame));
    TRY(cached);
  }
  // A frame that is refused here ends without a report.
  if (const Refusal refusal = Transmit(link, std::move(frame)); refusal.frame) return Error(refusal.status);
  return {};
}

void Ip4InterfaceCancelFrames(Ip4Link& link, EFI_STATUS status, FunctionRef<bool(const Frame&)> matches) {
  // All are chosen before the first is ended, which may change every list.
  for (const Owned<Frame>& frame : link.Frames) {
    if (!matches(*frame)) continue;
    switch (frame->State) {
      case State::kWaiting:
        StopWaiting(link, *frame);
        GiveUp(link, *frame, status);
        break;
      case State::kResolved: GiveUp(link, *frame, status); break;
      case State::kSent: frame->IsToBeCancelled = true; break;
      case State::kFailed: break;
    }
  }

  FinishFailed(link);
  CancelIdleArpRequests(link);
  CancelMarkedTransmits(link);
}

}  // namespace netquad

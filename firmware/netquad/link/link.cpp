#include "netquad/link/link.h"

namespace netquad {
namespace {

using Frame = Ip4FrameSendRequest;

void Finish(Owned<Frame> frame, EFI_STATUS status) {
  Ip4SendReport* report = frame->Origin.Report;
  if (report == nullptr) return;
  if (!EFI_ERROR(report->Status)) report->Status = status;
  report->Sent |= frame->Origin.IsFinal;
}

void Ip4FrameSentWork(Frame& frame) { Finish(Ip4FrameList::Take(frame), frame.MnpToken.Status); }

void GiveUp(Ip4Link& link, Owned<Frame> frame, EFI_STATUS status) {
  link.FailedFrames.Append(std::move(frame)).MnpToken.Status = status;
}

void FinishFailed(Ip4Link& link) {
  while (Frame* frame = link.FailedFrames.First()) Ip4FrameSentWork(*frame);
}

Result<Owned<Frame>> MakeFrame(const Ip4LinkInterface& interface, Packet packet, const Ip4FrameOrigin& origin) {
  Owned<Frame> frame = TRY(Make<Frame>());
  frame->Interface = &interface;
  frame->Origin = origin;
  frame->SrcMac = interface.Nic.SnpMode.CurrentAddress;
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

// An accepted frame is taken out of `frame`, and may be gone by the return.
Result<void> Transmit(Ip4Link& link, Owned<Frame>& frame) {
  Frame& listed = link.SentFrames.Append(std::move(frame));
  const Result<void> accepted = link.Mnp->Transmit(link.Mnp.Get(), &listed.MnpToken);
  if (!accepted) frame = Ip4FrameList::Take(listed);
  return accepted;
}

size_t UnresolvedWeightOf(const Frame& frame) { return frame.Origin.Report == nullptr ? WeightOf(frame.Data) : 0; }

void StartWaiting(Ip4Link& link, Ip4ArpWaitQueue& queue, Owned<Frame> frame) {
  link.UnresolvedWeight += UnresolvedWeightOf(*frame);
  queue.Frames.Append(std::move(frame));
}

Owned<Frame> StopWaiting(Ip4Link& link, Frame& frame) {
  link.UnresolvedWeight -= UnresolvedWeightOf(frame);
  return Ip4FrameList::Take(frame);
}

void Ip4ArpResolvedWork(Ip4ArpWaitQueue& queue) {
  if (queue.Interface == nullptr) return;
  Ip4Link& link = queue.Interface->Nic;
  const bool is_resolved = queue.Mac != EFI_MAC_ADDRESS{};
  for (Frame& frame : queue.Frames) {
    frame.DstMac = queue.Mac;
    if (is_resolved) {
      link.ResolvedFrames.Append(StopWaiting(link, frame));
    } else {
      GiveUp(link, StopWaiting(link, frame), EFI_NO_MAPPING);
    }
  }
  link.ArpQues.Take(queue);

  FinishFailed(link);
  while (Owned<Frame> frame = link.ResolvedFrames.TakeFirst()) {
    if (const Result<void> accepted = Transmit(link, frame); !accepted) Finish(std::move(frame), accepted.Status());
  }
}

Result<void> WaitForArp(Ip4LinkInterface& interface, EFI_IPv4_ADDRESS next_hop, Owned<Frame> frame) {
  Ip4Link& link = interface.Nic;
  if (link.UnresolvedWeight + UnresolvedWeightOf(*frame) > kMaxUnresolvedWeight) return Error(EFI_OUT_OF_RESOURCES);
  const auto is_for_next_hop = [&](const auto& queue) { return queue.Interface == &interface && queue.Ip == next_hop; };
  if (Ip4ArpWaitQueue* queue = link.ArpQues.FindIf(is_for_next_hop)) {
    StartWaiting(link, *queue, std::move(frame));
    return {};
  }

  Owned<Ip4ArpWaitQueue> made = TRY(Make<Ip4ArpWaitQueue>());
  TRY(made->OnResolved.Create<Ip4ArpResolvedWork>(*made));
  made->Interface = &interface;
  made->Ip = next_hop;
  // The answer may come before the request returns.
  Ip4ArpWaitQueue& queue = link.ArpQues.Append(std::move(made));
  StartWaiting(link, queue, std::move(frame));
  const EFI_STATUS status = interface.Arp->Request(interface.Arp.Get(), &queue.Ip, queue.OnResolved.Get(), &queue.Mac);
  if (!EFI_ERROR(status) || status == EFI_NOT_READY) return {};
  StopWaiting(link, *queue.Frames.First());
  link.ArpQues.Take(queue);
  return status;
}

void CancelIdleArpRequests(Ip4Link& link) {
  while (Ip4ArpWaitQueue* idle = link.ArpQues.FindIf([](const auto& queue) { return queue.Frames.empty(); })) {
    const Owned<Ip4ArpWaitQueue> queue = link.ArpQues.Take(*idle);
    EFI_ARP_PROTOCOL* arp = std::exchange(queue->Interface, nullptr)->Arp.Get();
    arp->Cancel(arp, &queue->Ip, queue->OnResolved.Get());
  }
}

void CancelMarkedTransmits(Ip4Link& link) {
  while (Frame* marked = link.SentFrames.FindIf([](const Frame& frame) { return frame.IsToBeCancelled; })) {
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

Result<void> Ip4InterfaceSendFrame(Ip4LinkInterface& interface, Packet packet, Ip4Address next_hop,
                                   const Ip4FrameOrigin& origin) {
  ASSERT(interface.Configured);
  Ip4Link& link = interface.Nic;
  Owned<Frame> frame = TRY(MakeFrame(interface, std::move(packet), origin));
  if (next_hop == kIp4Broadcast) {
    frame->DstMac = link.SnpMode.BroadcastAddress;
  } else if (next_hop.IsMulticast()) {
    frame->DstMac = TRY(Ip4MulticastMacOf(link, next_hop));
  } else {
    if (!interface.Arp) return Error(EFI_NO_MAPPING);
    const EFI_IPv4_ADDRESS target = next_hop;
    const EFI_STATUS cached = interface.Arp->Request(interface.Arp.Get(), &target, nullptr, &frame->DstMac);
    if (cached == EFI_NOT_READY) return WaitForArp(interface, target, std::move(frame));
    TRY(cached);
  }
  return Transmit(link, frame);
}

void Ip4InterfaceCancelFrames(Ip4Link& link, EFI_STATUS status, FunctionRef<bool(const Frame&)> matches) {
  // All are chosen before the first is ended, which may change every list.
  for (Ip4ArpWaitQueue& queue : link.ArpQues) {
    for (Frame& frame : queue.Frames) {
      if (matches(frame)) GiveUp(link, StopWaiting(link, frame), status);
    }
  }
  for (Frame& frame : link.ResolvedFrames) {
    if (matches(frame)) GiveUp(link, Ip4FrameList::Take(frame), status);
  }
  for (Frame& frame : link.SentFrames) frame.IsToBeCancelled |= matches(frame);

  FinishFailed(link);
  CancelIdleArpRequests(link);
  CancelMarkedTransmits(link);
}

}  // namespace netquad

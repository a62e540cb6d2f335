#include "netquad/child/delivery.h"

#include <algorithm>

#include "lib/base/memory.h"
#include "netquad/child/children.h"
#include "netquad/ip/icmp.h"

namespace netquad {
namespace {

using Child = Ip4ChildInstance;

// The time-out of a child that only sends.
constexpr UINT32 kReceiveNothing = UINT32_MAX;

// What the datagram's destination is to one of the host's interfaces.
Ip4CastType LocalCastOf(const Ip4Children& children, NET_BUFFER& datagram, const Ip4LinkInterface& interface) {
  const Ip4CastType for_host = InfoOf(datagram).CastType;
  if (for_host == Ip4CastType::kMulticast || for_host == Ip4CastType::kLimitedBroadcast) return for_host;
  if (interface.Address.IsZero()) return Ip4CastType::kLocalHost;
  const Ip4CastType cast = Ip4CastOf(Ip4HeaderView::Of(datagram).Destination(), interface);
  if (cast != Ip4CastType::kNone) return cast;
  const bool is_promiscuous = std::ranges::any_of(children.List(), [&interface](const Shared<Child>& child) {
    return child->Interface.Get() == &interface && child->ConfigData.AcceptPromiscuous != 0;
  });
  return is_promiscuous ? Ip4CastType::kPromiscuous : Ip4CastType::kNone;
}

// An ICMP error counts as one of the protocol that it is about.
bool AcceptsProtocol(const EFI_IP4_CONFIG_DATA& config, const NET_BUFFER& datagram) {
  const UINT8 protocol = Ip4HeaderView::Of(datagram).Protocol();
  if (config.AcceptAnyProtocol != 0 || protocol == config.DefaultProtocol) return true;
  return protocol == kProtocolIcmp && config.AcceptIcmpErrors != 0 &&
         Ip4IcmpQuotedProtocol(datagram) == config.DefaultProtocol;
}

bool Ip4ChildAccepts(const Child& child, NET_BUFFER& datagram) {
  const EFI_IP4_CONFIG_DATA& config = child.ConfigData;
  if (!child.CheckUsable() || config.ReceiveTimeout == kReceiveNothing) return false;
  const Ip4CastType cast = LocalCastOf(child.Host.Children(), datagram, *child.Interface);
  if (cast == Ip4CastType::kNone) return false;
  if (config.AcceptPromiscuous != 0) return true;
  if (!AcceptsProtocol(config, datagram)) return false;
  if (IsBroadcast(cast)) return config.AcceptBroadcast != 0;
  const bool has_address = config.UseDefaultAddress != 0 || !child.Interface->Address.IsZero();
  return cast != Ip4CastType::kMulticast || !has_address ||
         child.Groups.Contains(Ip4HeaderView::Of(datagram).Destination());
}

Result<void> Ip4ChildEnqueue(Child& child, const NET_BUFFER& datagram) {
  if (child.ReceivedWeight >= kMaxReceivedWeight) return Error(EFI_OUT_OF_RESOURCES);
  Packet clone = TRY(NetBufferClone(datagram));
  Ip4QueuedNotes& notes = QueuedNotesOf(clone);
  notes.Life = WholeSeconds(child.ConfigData.ReceiveTimeout);
  notes.Weight = WeightOf(clone);
  child.ReceivedWeight += WeightOf(clone);
  child.Received.Append(std::move(clone));
  return {};
}

void Dequeue(Child& child, NET_BUFFER& datagram) {
  child.ReceivedWeight -= QueuedNotesOf(datagram).Weight;
  child.Received.Take(datagram);
}

// A user may write to what it gets, and recycles it at a priority that interrupts the driver. So it gets the datagram
// itself only if nobody else has it.
Result<Packet> PrivateViewOf(NET_BUFFER& datagram) {
  if (!datagram.IsShared()) return Packet::Share(datagram);
  Packet copy = TRY(NetBufferDuplicate(datagram, kMaxHeaderSize));
  const ByteSpan header = Ip4HeaderView::Of(datagram).Bytes();
  copy->Ip =
      MemCopy(TRY(NetBufferAllocSpace(copy, header.size(), PacketEnd::kHead)).data(), header.data(), header.size());
  NetBufferTrim(copy, header.size(), PacketEnd::kHead);
  return copy;
}

void EFIAPI Ip4RxRecycle(EFI_EVENT /*event*/, void* context) {
  const auto* wrap = static_cast<const Ip4ReceiveWrap*>(context);
  wrap->Holder->EraseIf([wrap](const Owned<Ip4ReceiveWrap>& listed) { return listed.Get() == wrap; });
}

// Puts a header that describes the whole datagram in front of the payload.
Result<void> RestoreHeader(NET_BUFFER& datagram) {
  const Ip4HeaderView view = Ip4HeaderView::Of(datagram);
  EFI_IP4_HEADER head = view.Record();
  head.Fragmentation &= static_cast<UINT16>(~ToWire16(kMoreFragments));
  return Ip4HeaderPrepend(datagram, head, view.Options());
}

Result<Owned<Ip4ReceiveWrap>> Ip4ReceiveWrapNew(NET_BUFFER& datagram, bool is_raw) {
  Owned<Ip4ReceiveWrap> wrap = TRY(Make<Ip4ReceiveWrap>());
  wrap->RecycleSignal = TRY(Event::Create(EVT_NOTIFY_SIGNAL, TPL_NOTIFY, Ip4RxRecycle, wrap.Get()));
  wrap->Data = TRY(PrivateViewOf(datagram));
  wrap->RxData = TRY(MakeFragmentRecord<EFI_IP4_RECEIVE_DATA>(wrap->Data));
  EFI_IP4_RECEIVE_DATA& data = *wrap->RxData;
  if (is_raw) {
    // Only now, when no allocation can leave the changed datagram in the queue.
    TRY(RestoreHeader(wrap->Data));
    const size_t count = TRY(NetBufferToFragments(wrap->Data, {data.FragmentTable, wrap->Data->BlockOpNum}));
    data.FragmentCount = static_cast<UINT32>(count);
  } else {
    const Ip4HeaderView header = Ip4HeaderView::Of(wrap->Data);
    data.Header = &header.Record();
    data.HeaderLength = static_cast<UINT32>(header.Size());
    data.OptionsLength = static_cast<UINT32>(header.Options().size());
    data.Options = data.OptionsLength != 0 ? const_cast<UINT8*>(header.Options().data()) : nullptr;
  }
  data.RecycleSignal = wrap->RecycleSignal.Get();
  data.DataLength = wrap->Data->TotalSize;
  return wrap;
}

// The list has room already: a raw datagram has been changed for the user by now, and must not stay queued.
const Ip4ReceiveWrap& ListAsDelivered(Ip4DeliveredList& delivered, Owned<Ip4ReceiveWrap> wrap) {
  const RaisedTpl raised(TPL_NOTIFY);
  ASSERT(delivered.size() < delivered.capacity());
  wrap->Holder = &delivered;
  const Ip4ReceiveWrap& listed = *wrap;
  Ignore(delivered.Append(std::move(wrap)));
  return listed;
}

Result<void> MakeRoomForOneMore(Ip4DeliveredList& delivered) {
  const RaisedTpl raised(TPL_NOTIFY);
  return delivered.Reserve(delivered.size() + 1);
}

}  // namespace

void Ip4Children::Deliver(Packet datagram) {
  for (const Shared<Child>& child : list_) {
    if (Ip4ChildAccepts(*child, datagram)) Ignore(Ip4ChildEnqueue(*child, datagram));
  }
  datagram.Reset();
  for (const Shared<Child>& child : list_) Ignore(Ip4ChildDeliver(*child));
}

Result<void> Ip4ChildDeliver(Child& child) {
  while (!child.Received.empty() && !NetMapHasNoItems(child.RxTokens)) {
    NET_BUFFER& datagram = *child.Received.First();
    Ip4DeliveredList& delivered = child.Host.Children().delivered_;
    TRY(MakeRoomForOneMore(delivered));
    const Ip4ReceiveWrap& wrap =
        ListAsDelivered(delivered, TRY(Ip4ReceiveWrapNew(datagram, child.ConfigData.RawData != 0)));
    Dequeue(child, datagram);
    EFI_IP4_COMPLETION_TOKEN& token = *NetMapDropFirst(child.RxTokens).ItemKey;
    token.Status = InfoOf(wrap.Data).Status;
    token.Packet.RxData = wrap.RxData.Get();
    gBS->SignalEvent(token.Event);
  }
  return {};
}

void Ip4ChildInstance::AgeReceived() {
  for (NET_BUFFER& datagram : Received) {
    if (CountDown(QueuedNotesOf(datagram).Life)) Dequeue(*this, datagram);
  }
}

void Ip4ChildInstance::DropReceived() {
  for (NET_BUFFER& datagram : Received) Dequeue(*this, datagram);
}

}  // namespace netquad

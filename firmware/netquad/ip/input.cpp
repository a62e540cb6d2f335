#include "netquad/ip/input.h"

#include "lib/net/checksum.h"
#include "lib/net/dpc.h"
#include "netquad/ip/icmp.h"
#include "netquad/ip/ipsec.h"

namespace netquad {
namespace {

constexpr Error kDropped(EFI_INVALID_PARAMETER);

// No host has a broadcast address, a group's, 0.0.0.0 or one of the loopback network: a datagram from one is forged.
// Only a membership query may come from 0.0.0.0, as a switch that watches the groups sends it; it is never answered to
// its source.
bool IsPossibleSource(const Ip4Link& link, const Ip4HeaderView& head) {
  constexpr Ip4Address kLoopbackNet(127, 0, 0, 0);
  constexpr size_t kLoopbackPrefixLength = 8;
  const Ip4Address source = head.Source();
  if (source.IsZero()) return head.Protocol() == kProtocolIgmp;
  if (source == kIp4Broadcast || source.IsMulticast() ||
      source.InSubnet(kLoopbackNet, Ip4Address::Mask(kLoopbackPrefixLength))) {
    return false;
  }
  const auto is_broadcast_on = [source](const Ip4LinkInterface* interface) {
    return interface->Configured && IsBroadcast(Ip4CastOf(source, *interface));
  };
  return link.Interfaces.FindIf(is_broadcast_on) == nullptr;
}

Ip4CastType Ip4HostCastOf(Ip4IpLayer ip, Ip4Address destination, Ip4Address source) {
  const Ip4Link& link = ip.link.View();
  for (const Ip4LinkInterface* interface : link.Interfaces) {
    if (!interface->Configured) continue;
    if (const Ip4CastType type = Ip4CastOf(destination, *interface); type != Ip4CastType::kNone) return type;
  }
  if (destination == kIp4Broadcast) {
    const Ip4LinkInterface* interface = Ip4InterfaceByNet(link, source);
    if (interface != nullptr && interface->IsNeighbour(source)) return Ip4CastType::kLimitedBroadcast;
  } else if (ip.own.igmp.HasGroup(destination)) {
    return Ip4CastType::kMulticast;
  }
  return link.MnpConfig.EnablePromiscuousReceive != 0 ? Ip4CastType::kPromiscuous : Ip4CastType::kNone;
}

// Leaves the payload, without the link's padding.
Result<void> StripHeader(NET_BUFFER& packet) {
  const Ip4HeaderView head = TRY(Ip4HeaderView::Parse(NetBufferBytePointer(packet), packet.TotalSize));
  packet.Ip = &head.Record();
  NetBufferTrim(packet, packet.TotalSize - head.TotalLength(), PacketEnd::kTail);
  NetBufferTrim(packet, head.Size(), PacketEnd::kHead);
  return {};
}

// Gives the payload of a whole datagram for this host. It also fails for a fragment that is kept for later.
Result<Packet> Ip4InputCheck(Ip4IpLayer ip, Packet packet) {
  TRY(StripHeader(packet));
  const Ip4HeaderView head = Ip4HeaderView::Of(packet);
  if (!IsPossibleSource(ip.link.View(), head)) return kDropped;
  const Ip4CastType cast = Ip4HostCastOf(ip, head.Destination(), head.Source());
  const size_t start = head.FragmentOffset();
  const size_t length = packet->TotalSize;
  if (cast == Ip4CastType::kNone || start + length > kMaxDatagramSize) return kDropped;
  InfoOf(packet) = {.CastType = cast, .Start = start, .Status = EFI_SUCCESS};

  const bool has_more = head.Has(kMoreFragments);
  if (!has_more && start == 0) return packet;
  if (head.Has(kDontFragment) || (has_more && (length == 0 || length % kFragmentUnit != 0))) return kDropped;
  Packet whole = Ip4FragmentAdd(ip.own.reassembly, std::move(packet));
  if (!whole) return Error(EFI_NOT_READY);
  return whole;
}

Result<Packet> Unprotect(Ip4IpLayer ip, Packet packet) {
  EFI_IP4_HEADER& head = Ip4HeaderView::Of(packet).Record();
  const Ip4PacketInfo info = InfoOf(packet);
  ByteSpan options = Ip4HeaderView::Of(packet).Options();
  TRY(Ip4IpSecHook(ip.own.packet_size, ip.link.View().Controller, head, options, packet, EfiIPsecInBound));
  if (IsTunnelled(head)) return Ip4InputCheck(ip, std::move(packet));
  if (packet->Ip != &head) {
    TRY(Ip4HeaderPrepend(packet, head, options));
    NetBufferTrim(packet, Ip4HeaderView::Of(packet).Size(), PacketEnd::kHead);
    InfoOf(packet) = info;
  }
  return packet;
}

Result<void> Accept(Ip4IpLayer ip, Packet frame) {
  Packet packet = TRY(Unprotect(ip, TRY(Ip4InputCheck(ip, std::move(frame)))));
  switch (Ip4HeaderView::Of(packet).Protocol()) {
    case kProtocolIcmp: Ip4IcmpInput(ip, std::move(packet)); break;
    case kProtocolIgmp: Ip4IgmpInput(ip.own.igmp, packet); break;
    default: ip.sink.Deliver(std::move(packet));
  }
  return {};
}

}  // namespace

void Ip4InputFrame(Ip4IpLayer ip, Packet frame) {
  if (Accept(ip, std::move(frame))) Ignore(DpcLibDispatch());
}

}  // namespace netquad

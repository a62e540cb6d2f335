#include "netquad/ip/output.h"

#include "netquad/ip/ipsec.h"

namespace netquad {
namespace {

constinit UINT16 gNextIdentification = 0;

// One datagram on its way to the link.
class Departure {
 public:
  Departure(Ip4IpLayer ip, Shared<Ip4LinkInterface> interface, const Ip4Envelope& envelope)
      : ip_(ip),
        interface_(std::move(interface)),
        head_(envelope.head),
        options_(envelope.options),
        gateway_(envelope.gateway),
        datagram_(ip_.link.NewDatagramNumber()) {}

  void OnBehalfOf(const Ip4Sender& sender) {
    own_routes_ = &sender.routes;
    is_raw_ = sender.is_raw;
    report_ = &sender.report;
  }

  Result<void> Send(Packet packet) {
    // Neither the gateway nor the link may be asked to carry what no host can be sent (RFC 1122).
    if (NetIp4IsNeverSentTo(head_.DestinationAddress)) return Error(EFI_INVALID_PARAMETER);
    if (!is_raw_) {
      head_.Version = kIp4Version;
      head_.HeaderLength = (HeaderSize() / kWordSize) & 0xF;
      head_.Identification = ToWire16(gNextIdentification++);
    }
    TRY(Ip4IpSecHook(ip_.own.packet_size, ip_.link.View().Controller, head_, options_, packet, EfiIPsecOutBound));
    next_hop_ = TRY(NextHop());
    const Result<void> sent = SendFrames(std::move(packet));
    if (!sent) Ip4PacketCancel(sent.Status());
    return sent;
  }

 private:
  size_t HeaderSize() const { return kMinHeaderSize + RoundUpToWords(options_.size()); }

  Result<Ip4Address> NextHop() {
    const Ip4Address destination = head_.DestinationAddress;
    if (destination == kIp4Broadcast || IsBroadcast(Ip4CastOf(destination, *interface_))) return kIp4Broadcast;
    if (destination.IsMulticast()) return destination;
    const Ip4Address next_hop = TRY(Gateway());
    // Whatever the settings took for a gateway, the link is not asked for one that is never on a wire or is one of
    // its broadcast addresses (RFC 1122).
    if (NetIp4IsNeverSentTo(next_hop) || IsBroadcast(Ip4CastOf(next_hop, *interface_))) {
      return Error(EFI_INVALID_PARAMETER);
    }
    return next_hop;
  }

  // The caller's, or the routes': the destination itself where it is on a link of ours.
  Result<Ip4Address> Gateway() {
    if (!gateway_.IsZero()) return gateway_;
    for (Ip4RtTable* routes : {own_routes_, &ip_.own.default_routes}) {
      if (routes == nullptr) continue;
      if (const auto next_hop = Ip4RouteLookup(*routes, head_.DestinationAddress, head_.SourceAddress)) {
        return *next_hop;
      }
    }
    return Error(EFI_NOT_FOUND);
  }

  // The last fragment leaves first. The packet itself, cut down, is the first fragment.
  Result<void> SendFrames(Packet packet) {
    const size_t room = ip_.own.packet_size.max + kMinHeaderSize - HeaderSize();
    if (packet->TotalSize > room) {
      if (is_raw_) return Error(EFI_BAD_BUFFER_SIZE);
      const size_t size = room / kFragmentUnit * kFragmentUnit;
      UINT16 more = 0;
      for (size_t offset = (packet->TotalSize - 1) / size * size; offset > 0; offset -= size) {
        const size_t length = packet->TotalSize - offset;
        Packet fragment = TRY(NetBufferFragment(packet, offset, length, kMaxHeaderSize));
        NetBufferTrim(packet, length, PacketEnd::kTail);
        head_.Fragmentation = ToWire16(std::exchange(more, kMoreFragments) | (offset / kFragmentUnit & kOffsetMask));
        TRY(SendFrame(std::move(fragment), false));
      }
      head_.Fragmentation = ToWire16(kMoreFragments);
    }
    return SendFrame(std::move(packet), true);
  }

  Result<void> SendFrame(Packet packet, bool is_final) {
    TRY(Ip4HeaderPrepend(packet, head_, options_));
    return ip_.link.SendFrame(*interface_, std::move(packet), next_hop_,
                              {.Report = report_, .Datagram = datagram_, .IsFinal = is_final});
  }

  void Ip4PacketCancel(EFI_STATUS status) { ip_.link.CancelDatagram(datagram_, status); }

  Ip4IpLayer ip_;
  Shared<Ip4LinkInterface> interface_;
  EFI_IP4_HEADER head_;
  ByteSpan options_;
  Ip4Address gateway_;
  UINT64 datagram_;
  Ip4RtTable* own_routes_ = nullptr;
  bool is_raw_ = false;
  Ip4SendReport* report_ = nullptr;
  Ip4Address next_hop_;
};

}  // namespace

void Ip4IdSeed(UINT32 seed) {
  constexpr UINT32 kMultiplier = 1103515245;
  constexpr UINT32 kIncrement = 12345;
  gNextIdentification = static_cast<UINT16>((seed * kMultiplier + kIncrement) % UINT32_MAX);
}

Result<void> Ip4PacketOutput(Ip4IpLayer ip, const Ip4Sender& sender, Packet packet, const Ip4Envelope& envelope) {
  Departure departure(ip, Shared<Ip4LinkInterface>::Of(sender.interface), envelope);
  departure.OnBehalfOf(sender);
  return departure.Send(std::move(packet));
}

Result<void> Ip4PacketOutput(Ip4IpLayer ip, Packet packet, const Ip4Envelope& envelope) {
  const Ip4Address source = envelope.head.SourceAddress;
  const Ip4LinkInterface* interface = Ip4InterfaceSelect(ip.link.View(), envelope.head.DestinationAddress, source);
  if (interface == nullptr) return Error(EFI_NO_MAPPING);
  Ip4Envelope addressed = envelope;
  if (source.IsZero()) addressed.head.SourceAddress = interface->Address;
  return Departure(ip, ip.link.ShareInterface(*interface), addressed).Send(std::move(packet));
}

}  // namespace netquad

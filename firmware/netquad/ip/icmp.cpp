#include "netquad/ip/icmp.h"

#include "lib/net/checksum.h"
#include "netquad/ip/output.h"

namespace netquad {
namespace {

enum IcmpType : UINT8 {
  kEchoReply = 0,
  kUnreachable = 3,
  kSourceQuench = 4,
  kRedirect = 5,
  kEchoRequest = 8,
  kTimeExceeded = 11,
  kParameterProblem = 12,
  kTimestamp = 13,
  kInformationRequest = 15,
  kInformationReply = 16,
};

constexpr UINT8 kEchoTimeToLive = 64;

constexpr EFI_IP4_ICMP_TYPE kSupported[] = {
    {kEchoReply, 0},    {kUnreachable, 0},  {kUnreachable, 1},      {kUnreachable, 2},  {kUnreachable, 3},
    {kUnreachable, 4},  {kUnreachable, 5},  {kUnreachable, 6},      {kUnreachable, 7},  {kUnreachable, 8},
    {kUnreachable, 9},  {kUnreachable, 10}, {kUnreachable, 11},     {kUnreachable, 12}, {kSourceQuench, 0},
    {kRedirect, 0},     {kRedirect, 1},     {kRedirect, 2},         {kRedirect, 3},     {kEchoRequest, 0},
    {kTimeExceeded, 0}, {kTimeExceeded, 1}, {kParameterProblem, 0},
};

struct IcmpHead {
  UINT8 type;
  UINT8 code;
  UINT16 checksum;
  // Other types have other uses for these bytes.
  EFI_IPv4_ADDRESS redirect_gateway;
};

struct IcmpErrorHead {
  IcmpHead head;
  EFI_IP4_HEADER quoted;
};

bool IsError(UINT8 type) {
  return type == kUnreachable || type == kSourceQuench || type == kRedirect || type == kTimeExceeded ||
         type == kParameterProblem;
}

bool IsQueryForChildren(UINT8 type) {
  return type == kEchoReply || type == kTimestamp || type == kInformationRequest || type == kInformationReply;
}

void Overwrite(NET_BUFFER& message, const IcmpHead& head) {
  size_t offset = 0;
  for (const UINT8 byte : BytesOf(head)) NetBufferBytePointer(message, offset++)[0] = byte;
}

// The request becomes its own reply, where it lies.
void Ip4IcmpEchoReply(Ip4IpLayer ip, Packet message, IcmpHead head) {
  const Ip4CastType cast = InfoOf(message).CastType;
  if (cast == Ip4CastType::kPromiscuous) return;
  const Ip4HeaderView request = Ip4HeaderView::Of(message);
  const Ip4Address source = request.Source();
  // A host may send from 0.0.0.0/8 only while it starts, and from class E never: neither address can be answered.
  if (NetIp4IsThisNetwork(source) || NetIp4AddressClass(source) == Ip4Class::kE) return;
  // No other host has one of our addresses, and a reply to it would only ask the link who we are.
  if (Ip4InterfaceByAddress(ip.link.View(), source) != nullptr) return;
  Ip4Envelope reply{.head = {.TimeToLive = kEchoTimeToLive, .Protocol = kProtocolIcmp, .DestinationAddress = source}};
  if (cast == Ip4CastType::kLocalHost) reply.head.SourceAddress = request.Destination();

  head.type = kEchoReply;
  head.checksum = 0;
  Overwrite(message, head);
  head.checksum = static_cast<UINT16>(~NetBufferChecksum(message));
  Overwrite(message, head);
  Ignore(Ip4PacketOutput(ip, std::move(message), reply));
}

// A gateway must be another host on the interface's link: not one of its broadcast addresses, nor the network's
// address, nor one of our own.
bool IsGatewayOn(const Ip4Link& link, const Ip4LinkInterface& interface, Ip4Address gateway) {
  return interface.IsOnSubnet(gateway) && Ip4StationAddressOk(gateway, interface.SubnetMask) &&
         Ip4InterfaceByAddress(link, gateway) == nullptr;
}

// Only the present next hop of a pair is believed, and only that pair's cached hop changes.
void Ip4IcmpRedirect(Ip4IpLayer ip, Ip4Address sender, const IcmpErrorHead& error) {
  const Ip4Address source = error.quoted.SourceAddress;
  const Ip4Address gateway = error.head.redirect_gateway;
  const Ip4Link& link = ip.link.View();
  const Ip4LinkInterface* interface = Ip4InterfaceByAddress(link, source);
  if (interface == nullptr || !IsGatewayOn(link, *interface, gateway)) return;
  ip.sink.Redirect(*interface, error.quoted.DestinationAddress, source, sender, gateway);
}

void Ip4IcmpError(Ip4IpLayer ip, Packet message) {
  const Result<IcmpErrorHead> error = NetBufferRead<IcmpErrorHead>(message);
  if (!error) return;
  if (error->head.type == kRedirect) {
    Ip4IcmpRedirect(ip, Ip4HeaderView::Of(message).Source(), *error);
  } else {
    InfoOf(message).Status = EFI_ICMP_ERROR;
    ip.sink.Deliver(std::move(message));
  }
}

}  // namespace

std::span<const EFI_IP4_ICMP_TYPE> Ip4IcmpSupportedList() { return kSupported; }

void Ip4IcmpInput(Ip4IpLayer ip, Packet message) {
  const Result<IcmpHead> head = NetBufferRead<IcmpHead>(message);
  if (!head || (head->checksum != 0 && NetBufferChecksum(message) != kSoundSum)) return;
  if (head->type == kEchoRequest) {
    Ip4IcmpEchoReply(ip, std::move(message), *head);
  } else if (IsError(head->type)) {
    Ip4IcmpError(ip, std::move(message));
  } else if (IsQueryForChildren(head->type)) {
    ip.sink.Deliver(std::move(message));
  }
}

std::optional<UINT8> Ip4IcmpQuotedProtocol(const NET_BUFFER& message) {
  const Result<IcmpErrorHead> error = NetBufferRead<IcmpErrorHead>(message);
  if (!error || !IsError(error->head.type)) return std::nullopt;
  return error->quoted.Protocol;
}

}  // namespace netquad

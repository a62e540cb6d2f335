#include "board/network/udp.h"

#include <random>

#include "board/devices/network/ethernet.h"
#include "lib/net/checksum.h"

namespace board {
namespace {

constexpr UINT8 kUdp = 17;
constexpr UINT8 kTimeToLive = 64;
constexpr Interval kAddressWait = Seconds(10);
constexpr UINT16 kFirstEphemeralPort = 0xC000;
constexpr UINT16 kAllOnes = 0xFFFF;

struct [[gnu::packed]] UdpHeader {
  BigEndian<UINT16> from_port;
  BigEndian<UINT16> to_port;
  BigEndian<UINT16> length;
  UINT16 checksum;
};

}  // namespace

UINT16 TransportSum(UINT8 protocol, Ip4Address source, Ip4Address destination, ByteSpan datagram) {
  const struct {
    EFI_IPv4_ADDRESS source, destination;
    BigEndian<UINT16> protocol, length;
  } pseudo_header{source, destination, protocol, static_cast<UINT16>(datagram.size())};
  return NetChecksumAdd(NetChecksumBlock(BytesOf(pseudo_header)), NetChecksumBlock(datagram));
}

UINT16 NextEphemeralPort() {
  static auto count = std::random_device()();
  return static_cast<UINT16>(kFirstEphemeralPort | ++count);
}

Result<Datagram> Datagram::Parse(Ip4Address source, Ip4Address destination, MutableByteSpan bytes) {
  const auto header = TRY(ReadAt<UdpHeader>(bytes));
  if (header.length < sizeof(header) || header.length > bytes.size()) return Error(EFI_BAD_BUFFER_SIZE);
  bytes = bytes.first(header.length);
  if (header.checksum != 0 && TransportSum(kUdp, source, destination, bytes) != kAllOnes) return Error(EFI_CRC_ERROR);
  return Datagram{{source, header.from_port}, header.to_port, bytes.subspan(sizeof(header))};
}

Result<void> UdpSocket::Open(Site site, const Addresses& addresses) {
  ip_ = std::make_unique<Client<EFI_IP4_PROTOCOL>>();
  TRY(ip_->Open(site));
  const EFI_IP4_CONFIG_DATA config = {.DefaultProtocol = kUdp,
                                      .AcceptBroadcast = !addresses.use_default && addresses.station.IsZero(),
                                      .UseDefaultAddress = addresses.use_default,
                                      .StationAddress = addresses.station,
                                      .SubnetMask = addresses.mask,
                                      .TimeToLive = kTimeToLive};
  if (const EFI_STATUS status = ip()->Configure(ip(), &config); status != EFI_NO_MAPPING) TRY(status);
  local_.address = addresses.use_default ? TRY(AwaitAddress()) : addresses.station;
  if (!addresses.use_default && !addresses.gateway.IsZero()) {
    const EFI_IPv4_ADDRESS any{};
    const EFI_IPv4_ADDRESS gateway = addresses.gateway;
    TRY(ip()->Routes(ip(), false, &any, &any, &gateway));
  }
  return ip()->Receive(ip(), &reception_);
}

Result<Ip4Address> UdpSocket::AwaitAddress() {
  for (const Event timeout = TRY(Event::Timeout(kAddressWait)); ip_ && !timeout.Check(); Poll()) {
    EFI_IP4_MODE_DATA mode{};
    TRY(ip()->GetModeData(ip(), &mode, nullptr, nullptr));
    // An interface that is up at 0.0.0.0 has no address to send from.
    if (mode.IsConfigured && !Ip4Address(mode.ConfigData.StationAddress).IsZero()) {
      return mode.ConfigData.StationAddress;
    }
  }
  return Error(EFI_NO_MAPPING);
}

void UdpSocket::Close() {
  on_reception_.Retire();
  ip_.reset();
}

void UdpSocket::Bind(UINT16 port) { local_.port = port != 0 ? port : NextEphemeralPort(); }

Result<void> UdpSocket::Send(Endpoint to, ByteSpan payload) {
  if (!ip_) return Error(EFI_NOT_STARTED);
  const auto self = shared_from_this();
  const auto length = static_cast<UINT16>(sizeof(UdpHeader) + payload.size());
  std::vector<UINT8> datagram(length);
  WriteAt(datagram, 0, UdpHeader{local_.port, to.port, length, 0});
  std::ranges::copy(payload, datagram.begin() + sizeof(UdpHeader));
  const UINT16 sum = TransportSum(kUdp, local_.address, to.address, datagram);
  WriteAt(datagram, offsetof(UdpHeader, checksum), sum == kAllOnes ? kAllOnes : static_cast<UINT16>(~sum));
  return sender_.Send(*ip(), to.address, std::move(datagram));
}

void UdpSocket::Poll() {
  const auto self = shared_from_this();
  const RaisedTpl raised(TPL_CALLBACK);
  if (ip_) ip()->Poll(ip());
  SignalAndDispatch(nullptr);
}

void UdpSocket::RunUntil(const Event& done) {
  const auto self = shared_from_this();
  const EFI_TPL tpl = RaisedTpl(TPL_HIGH_LEVEL).Previous();
  if (tpl == TPL_APPLICATION) return CannotFail(WaitForAny({done.Get()}));
  while (!done.Check()) Poll();
}

Result<EFI_SIMPLE_NETWORK_MODE> UdpSocket::CardMode() const {
  EFI_SIMPLE_NETWORK_MODE mode{};
  TRY(ip()->GetModeData(ip(), nullptr, nullptr, &mode));
  return mode;
}

void UdpSocket::OnReception() {
  if (reception_.Status != EFI_SUCCESS) return;
  const auto self = shared_from_this();
  const EFI_IP4_RECEIVE_DATA& data = *reception_.Packet.RxData;
  std::vector<UINT8> bytes;
  for (const EFI_FRAGMENT_DATA& fragment : std::span(&data.FragmentTable[0], data.FragmentCount)) {
    const ByteSpan piece = BytesAt(fragment.FragmentBuffer, fragment.FragmentLength);
    bytes.insert(bytes.end(), piece.begin(), piece.end());
  }
  const Result<Datagram> datagram = Datagram::Parse(data.Header->SourceAddress, data.Header->DestinationAddress, bytes);
  gBS->SignalEvent(data.RecycleSignal);
  if (datagram && datagram->to_port == local_.port) receiver_(*datagram);
  if (ip_) ip()->Receive(ip(), &reception_);
}

}  // namespace board

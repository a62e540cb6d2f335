#include "board/network/dhcp.h"

#include <random>

#include "board/core/decline.h"
#include "board/devices/network/ethernet.h"
#include "board/network/udp.h"
#include "uefi/dhcp4.h"

namespace board {
namespace {

using Option = EFI_DHCP4_PACKET_OPTION;

constexpr UINT16 kServerPort = 67;
constexpr UINT16 kClientPort = 68;
constexpr UINT8 kBootRequest = 1;
constexpr UINT8 kBootReply = 2;
constexpr UINT32 kCookie = std::byteswap(UINT32{0x63825363});
// A server would otherwise send its answer to an address that the IPv4 driver doesn't have yet.
constexpr UINT16 kBroadcastFlag = std::byteswap(UINT16{0x8000});
constexpr size_t kPacketPrefix = offsetof(EFI_DHCP4_PACKET, Dhcp4);
constexpr size_t kFixedPart = sizeof(EFI_DHCP4_HEADER) + sizeof(kCookie);
constexpr size_t kShortestMessage = 300;
constexpr UINT32 kDefaultTimeouts[] = {4, 8, 16, 32};  // Seconds.

enum Tag : UINT8 {
  kPad = 0,
  kSubnetMask = 1,
  kRouter = 3,
  kRequestedAddress = 50,
  kLeaseTime = 51,
  kOverload = 52,
  kMessageType = 53,
  kServerId = 54,
  kEnd = 255
};
enum MessageType : UINT8 { kDiscover = 1, kOffer = 2, kRequest = 3, kAck = 5, kNak = 6 };
enum Overload : UINT8 { kInFileName = 1, kInServerName = 2 };

ByteSpan BytesOfOption(const Option& option) { return BytesAt(&option, offsetof(Option, Data) + option.Length); }

// The start of the first option with that tag, if it is long enough.
template <typename T>
Result<T> ValueOf(const std::vector<Option*>& options, Tag tag) {
  const auto found = std::ranges::find(options, tag, &Option::OpCode);
  if (found == options.end()) return Error(EFI_NOT_FOUND);
  return ReadAt<T>(BytesOfOption(**found), offsetof(Option, Data));
}

Result<void> ListOptions(MutableByteSpan field, std::vector<Option*>& options) {
  for (ByteReader reader(field); !reader.AtEnd();) {
    auto* option = reinterpret_cast<Option*>(&field[reader.Position()]);
    const auto tag = TRY(reader.Read<UINT8>());
    if (tag == kEnd) break;
    if (tag == kPad) continue;
    TRY(reader.Skip(TRY(reader.Read<UINT8>())));
    options.push_back(option);
  }
  return {};
}

Result<std::vector<Option*>> OptionsOf(EFI_DHCP4_PACKET& packet) {
  if (packet.Length < kFixedPart || packet.Size < kPacketPrefix + packet.Length || packet.Dhcp4.Magik != kCookie) {
    return Error(EFI_INVALID_PARAMETER);
  }
  std::vector<Option*> options;
  TRY(ListOptions(MutableBytesAt(&packet.Dhcp4, packet.Length).subspan(kFixedPart), options));
  const UINT8 overload = ValueOf<UINT8>(options, kOverload).ValueOr(0);
  if ((overload & kInFileName) != 0) TRY(ListOptions(MutableBytesOf(packet.Dhcp4.Header.BootFileName), options));
  if ((overload & kInServerName) != 0) TRY(ListOptions(MutableBytesOf(packet.Dhcp4.Header.ServerName), options));
  return options;
}

// A message in the form in which callers see it.
class Packet {
 public:
  Packet() = default;
  explicit Packet(ByteSpan message) : bytes_(kPacketPrefix + std::max(message.size(), sizeof(EFI_DHCP4_PACKET))) {
    std::ranges::copy(message, bytes_.begin() + kPacketPrefix);
    get()->Size = static_cast<UINT32>(bytes_.size());
    get()->Length = static_cast<UINT32>(message.size());
  }

  EFI_DHCP4_PACKET* get() { return bytes_.empty() ? nullptr : reinterpret_cast<EFI_DHCP4_PACKET*>(bytes_.data()); }

 private:
  std::vector<UINT8> bytes_;
};

struct Settings {
  static Result<Settings> From(const EFI_DHCP4_CONFIG_DATA& config) {
    if ((config.DiscoverTryCount != 0 && !config.DiscoverTimeout) ||
        (config.RequestTryCount != 0 && !config.RequestTimeout) || (config.OptionCount != 0 && !config.OptionList)) {
      return Error(EFI_INVALID_PARAMETER);
    }
    const auto timeouts = [](const UINT32* given, UINT32 count) {
      const std::span<const UINT32> chosen = count == 0 ? kDefaultTimeouts : std::span(given, count);
      return std::vector(chosen.begin(), chosen.end());
    };
    Settings settings{timeouts(config.DiscoverTimeout, config.DiscoverTryCount),
                      timeouts(config.RequestTimeout, config.RequestTryCount),
                      config.Dhcp4Callback,
                      config.CallbackContext,
                      {}};
    for (const Option* option : std::span(config.OptionList, config.OptionCount)) {
      std::ranges::copy(BytesOfOption(*option), std::back_inserter(settings.options));
    }
    return settings;
  }

  std::vector<UINT32> discover_timeouts;
  std::vector<UINT32> request_timeouts;
  EFI_DHCP4_CALLBACK callback;
  void* context;
  std::vector<UINT8> options;
};

class DhcpClient final : public Child {
 public:
  explicit DhcpClient(Site site)
      : site_(site),
        protocol_{{.GetModeData = Member<&DhcpClient::GetModeData>::Call,
                   .Configure = Member<&DhcpClient::Configure>::Call,
                   .Start = Member<&DhcpClient::Start>::Call,
                   .Stop = Member<&DhcpClient::Stop>::Call,
                   .Parse = Member<&DhcpClient::Parse>::Call},
                  this} {
    Decline(protocol_.RenewRebind, protocol_.Release, protocol_.Build, protocol_.TransmitReceive);
  }

  void* protocol() override { return protocol_.get(); }

  void Reset() override {
    timer_.Cancel();
    completion_ = nullptr;
    outcome_ = EFI_ABORTED;
    mode_ = {};
    settings_ = {};
    if (const auto socket = std::exchange(socket_, nullptr)) socket->Close();
  }

 private:
  EFI_STATUS GetModeData(EFI_DHCP4_MODE_DATA* mode) {
    if (mode == nullptr) return EFI_INVALID_PARAMETER;
    *mode = mode_;
    mode->ConfigData = {.Dhcp4Callback = settings_.callback, .CallbackContext = settings_.context};
    return EFI_SUCCESS;
  }

  Result<void> Configure(const EFI_DHCP4_CONFIG_DATA* config) {
    if (IsExchanging()) return Error(EFI_ACCESS_DENIED);
    if (config == nullptr) return Stop();
    settings_ = TRY(Settings::From(*config));
    if (mode_.State == Dhcp4Stopped) mode_.State = Dhcp4Init;
    return {};
  }

  Result<void> Start(EFI_EVENT completion) {
    if (mode_.State != Dhcp4Init) return Error(mode_.State == Dhcp4Stopped ? EFI_NOT_STARTED : EFI_ALREADY_STARTED);
    const auto self = shared_from_this();
    TRY(Begin(completion));
    if (completion != nullptr) return {};
    while (IsExchanging()) socket_->Poll();
    return outcome_;
  }

  Result<void> Stop() {
    const RaisedTpl raised(TPL_CALLBACK);
    Reset();
    return {};
  }

  Result<void> Parse(EFI_DHCP4_PACKET* packet, UINT32* count, Option** list) {
    if (packet == nullptr || count == nullptr || (*count != 0 && list == nullptr)) return Error(EFI_INVALID_PARAMETER);
    const auto options = OptionsOf(*packet);
    if (!options) return Error(EFI_INVALID_PARAMETER);
    if (std::exchange(*count, options->size()) < options->size()) return Error(EFI_BUFFER_TOO_SMALL);
    std::ranges::copy(*options, list);
    return {};
  }

  bool IsExchanging() const { return mode_.State == Dhcp4Selecting || mode_.State == Dhcp4Requesting; }

  Result<void> Begin(EFI_EVENT completion) {
    const RaisedTpl raised(TPL_CALLBACK);
    socket_ = std::make_shared<UdpSocket>([this](const Datagram& datagram) { Ignore(OnDatagram(datagram)); });
    socket_->Bind(kClientPort);
    TRY(socket_->Open(site_, {}));
    mode_.ClientMacAddress = TRY(socket_->CardMode()).CurrentAddress;
    completion_ = completion;
    discovers_ = 0;
    Select();
    return {};
  }

  void Select() {
    transaction_ = std::random_device()();
    mode_.State = Dhcp4Selecting;
    SendNext();
  }

  void Finish(EFI_STATUS outcome) {
    timer_.Cancel();
    outcome_ = outcome;
    mode_.State = outcome == EFI_SUCCESS ? Dhcp4Bound : Dhcp4Init;
    if (completion_ != nullptr) gBS->SignalEvent(std::exchange(completion_, nullptr));
  }

  // Tells the caller of a step, and whether to take it. The caller may also end the exchange.
  bool Consult(EFI_DHCP4_EVENT event, Packet& packet) {
    if (settings_.callback == nullptr) return true;
    EFI_DHCP4_PACKET* replacement = nullptr;
    const EFI_STATUS answer =
        settings_.callback(protocol_.get(), settings_.context, mode_.State, event, packet.get(), &replacement);
    if (replacement != nullptr) gBS->FreePool(replacement);
    if (answer == EFI_ABORTED && IsExchanging()) Finish(EFI_ABORTED);
    return answer == EFI_SUCCESS && IsExchanging();
  }

  std::vector<UINT8> Compose(MessageType type) const {
    EFI_DHCP4_HEADER header = {.OpCode = kBootRequest,
                               .HwType = kEthernetHardware,
                               .HwAddrLen = sizeof(Mac),
                               .Xid = transaction_,
                               .Reserved = kBroadcastFlag};
    std::copy_n(mode_.ClientMacAddress.Addr, sizeof(Mac), header.ClientHwAddr);
    std::vector<UINT8> message;
    const auto append = [&](const auto&... parts) {
      (std::ranges::copy(BytesOf(parts), std::back_inserter(message)), ...);
    };
    const auto append_option = [&](Tag tag, const auto& value) { append(tag, UINT8{sizeof(value)}, value); };
    append(header, kCookie);
    append_option(kMessageType, type);
    if (type == kRequest) {
      append_option(kRequestedAddress, offered_.Wire());
      append_option(kServerId, server_.Wire());
    }
    append(settings_.options, kEnd);
    message.resize(std::max(message.size(), kShortestMessage));
    return message;
  }

  void SendNext() {
    const auto self = shared_from_this();
    const bool is_selecting = mode_.State == Dhcp4Selecting;
    const std::vector<UINT32>& timeouts = is_selecting ? settings_.discover_timeouts : settings_.request_timeouts;
    size_t& sent = is_selecting ? discovers_ : requests_;
    if (sent == timeouts.size()) return Finish(EFI_TIMEOUT);
    timer_.RunAfter(std::chrono::seconds(timeouts[sent++]));
    const std::vector<UINT8> message = Compose(is_selecting ? kDiscover : kRequest);
    Packet packet(message);
    // A message that can't be sent is as good as lost.
    if (Consult(is_selecting ? Dhcp4SendDiscover : Dhcp4SendRequest, packet)) {
      Ignore(socket_->Send({kIp4Broadcast, kServerPort}, message));
    }
  }

  Result<void> OnDatagram(const Datagram& datagram) {
    const auto self = shared_from_this();
    Packet packet(datagram.payload);
    const std::vector<Option*> options = TRY(OptionsOf(*packet.get()));
    const EFI_DHCP4_HEADER& header = packet.get()->Dhcp4.Header;
    if (header.OpCode != kBootReply || header.Xid != transaction_ ||
        !std::equal(header.ClientHwAddr, header.ClientHwAddr + sizeof(Mac), mode_.ClientMacAddress.Addr)) {
      return {};
    }
    const auto type = TRY(ValueOf<UINT8>(options, kMessageType));
    const Ip4Address server = TRY(ValueOf<EFI_IPv4_ADDRESS>(options, kServerId));
    if (mode_.State == Dhcp4Selecting && type == kOffer)
      OnOffer(packet, server);
    else if (mode_.State != Dhcp4Requesting || server != server_)
      return {};
    else if (type == kAck && Consult(Dhcp4RcvdAck, packet))
      Bind(std::move(packet), options);
    else if (type == kNak && Consult(Dhcp4RcvdNak, packet))
      Select();
    return {};
  }

  void OnOffer(Packet& packet, Ip4Address server) {
    if (!Consult(Dhcp4RcvdOffer, packet) || !Consult(Dhcp4SelectOffer, packet)) return;
    offered_ = packet.get()->Dhcp4.Header.YourAddr;
    server_ = server;
    requests_ = 0;
    mode_.State = Dhcp4Requesting;
    SendNext();
  }

  void Bind(Packet ack, const std::vector<Option*>& options) {
    ack_ = std::move(ack);
    mode_.ReplyPacket = ack_.get();
    mode_.ClientAddress = ack_.get()->Dhcp4.Header.YourAddr;
    mode_.ServerAddress = server_;
    mode_.SubnetMask = ValueOf<EFI_IPv4_ADDRESS>(options, kSubnetMask).ValueOr({});
    mode_.RouterAddress = ValueOf<EFI_IPv4_ADDRESS>(options, kRouter).ValueOr({});
    mode_.LeaseTime = std::byteswap(ValueOf<UINT32>(options, kLeaseTime).ValueOr(UINT32_MAX));
    Finish(EFI_SUCCESS);
  }

  Site site_;
  Served<EFI_DHCP4_PROTOCOL, DhcpClient> protocol_;
  Settings settings_{};
  EFI_DHCP4_MODE_DATA mode_{};
  Packet ack_;

  EFI_EVENT completion_ = nullptr;
  EFI_STATUS outcome_ = EFI_ABORTED;
  UINT32 transaction_ = 0;
  size_t discovers_ = 0;
  size_t requests_ = 0;
  Ip4Address offered_;
  Ip4Address server_;
  Task timer_{[this] { SendNext(); }};
  std::shared_ptr<UdpSocket> socket_;
};

}  // namespace

constexpr Layer kDhcpLayer = LayerOf<Ip4Service<EFI_DHCP4_PROTOCOL, DhcpClient>, EFI_IP4_PROTOCOL>(u"DHCP Driver");

}  // namespace board

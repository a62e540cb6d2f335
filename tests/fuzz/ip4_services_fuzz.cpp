// Any datagrams to the board's DHCP, TFTP and TCP services, over the IPv4 driver: what they send is well formed, and
// nothing is left behind. The first byte chooses whether the IPv4 driver takes its address by DHCP, or has one and
// reads a file by TFTP while a TCP connection opens. It may instead ask for the driver's stored settings to be taken
// from the input: a byte of length and the variable, which the driver reads as it starts.
//
// Then come steps: a byte of flags, two bytes of length, and a body that long. The harness puts the body behind the
// headers of the kind that the flags choose, with their lengths and checksums. Asked to, it also copies in what the
// fuzzer can't guess: the transaction of the last DHCP message, or the numbers that the last TCP segment expects.
#include <cstdlib>
#include <ranges>

#include "board/network/dhcp.h"
#include "board/network/tcp.h"
#include "board/network/tftp.h"
#include "lib/base/scope.h"
#include "lib/net/interface.h"
#include "tests/support/firmware.h"
#include "tests/support/ip4_rig.h"
#include "uefi/mtftp4.h"
#include "uefi/tcp4.h"

namespace {

enum Flag : UINT8 {
  kKind = 3,  // Of the body: a DHCP message, a TFTP packet, a TCP segment, or UDP or TCP as it is.
  kFix = 4,
  kTick = 8,
  kRead = 16,
  kWrite = 32,
  kFailAllocation = 64,
  kLengthen = 128,
};
enum Kind { kDhcp, kTftp, kTcp, kAsItIs };
constexpr UINT8 kStoredSettings = 2;  // In the first byte.

constexpr UINT8 kTcpProtocol = 6;
constexpr UINT16 kTftpServerPort = 1069;
constexpr UINT16 kTargetPort = 3260;
constexpr size_t kXidOffset = 4;
constexpr size_t kClientMacOffset = 28;
constexpr size_t kLongestBody = 1400;

void Require(bool condition) {
  if (!condition) std::abort();
}

UINT16 Big16(ByteSpan bytes, size_t offset) { return std::byteswap(*ReadAt<UINT16>(bytes, offset)); }
UINT32 Big32(ByteSpan bytes, size_t offset) { return std::byteswap(*ReadAt<UINT32>(bytes, offset)); }

// The transport header's checksum, over the pseudo header too.
void Seal(Octets& segment, UINT8 protocol, Ip4Address from, Ip4Address to) {
  const size_t at = protocol == kUdp ? 6 : 16;
  if (segment.size() < at + 2) return;
  WriteAt(segment, at, UINT16{0});
  const auto length = std::byteswap(static_cast<UINT16>(segment.size()));
  Octets summed = Octets{} + BytesOf(from.Wire()) + BytesOf(to.Wire()) + BytesOf(UINT8{0}) + BytesOf(protocol) +
                  BytesOf(length) + segment;
  UINT16 sum = static_cast<UINT16>(~NetChecksumBlock(summed));
  if (sum == 0 && protocol == kUdp) sum = 0xFFFF;
  WriteAt(segment, at, sum);
}

// The transport part of the last datagram that was sent with that protocol and destination port, if any.
std::optional<Octets> LastSent(const FakeLink& link, UINT8 protocol, std::optional<UINT16> to_port = {}) {
  for (const FakeMnp::Frame& frame : std::views::reverse(link.mnp.sent)) {
    const Datagram datagram = Datagram::Parse(frame.bytes);
    if (datagram.protocol != protocol || datagram.payload.size() < 4) continue;
    if (!to_port || Big16(datagram.payload, 2) == *to_port) return datagram.payload;
  }
  return std::nullopt;
}

Octets UdpOf(UINT16 from_port, UINT16 to_port, ByteSpan body) {
  Octets datagram = Octets{} + BytesOf(std::byteswap(from_port)) + BytesOf(std::byteswap(to_port)) +
                    BytesOf(std::byteswap(static_cast<UINT16>(8 + body.size()))) + BytesOf(UINT16{0}) + body;
  return datagram;
}

Octets DhcpReply(const FakeLink& link, UINT8 flags, Octets body) {
  if (const auto asked = LastSent(link, kUdp, 67); asked && (flags & kFix) != 0) {
    const ByteSpan message = ByteSpan(*asked).subspan(8);
    body.resize(std::max(body.size(), kClientMacOffset + 6));
    std::copy_n(&message[kXidOffset], 4, &body[kXidOffset]);
    std::copy_n(&message[kClientMacOffset], 6, &body[kClientMacOffset]);
  }
  return UdpOf(67, 68, body);
}

Octets TftpPacket(const FakeLink& link, Octets body) {
  const auto asked = LastSent(link, kUdp);
  return UdpOf(kTftpServerPort, asked ? Big16(*asked, 0) : 0, body);
}

Octets TcpSegment(const FakeLink& link, UINT8 flags, Octets body) {
  body.resize(std::max<size_t>(body.size(), 20));
  const auto ours = LastSent(link, kTcpProtocol);
  if (!ours || ours->size() < 20) return body;
  WriteAt(body, 0, std::byteswap(kTargetPort));
  WriteAt(body, 2, *ReadAt<UINT16>(*ours, 0));
  if ((flags & kFix) != 0) {
    const UINT8 their_flags = (*ours)[13];
    const size_t length = ours->size() - ((*ours)[12] >> 4) * size_t{4};
    const UINT32 next = Big32(*ours, 4) + static_cast<UINT32>(length) + (their_flags & 1) + (their_flags >> 1 & 1);
    if ((their_flags & 0x10) != 0) WriteAt(body, 4, *ReadAt<UINT32>(*ours, 8));
    WriteAt(body, 8, std::byteswap(next));
  }
  return body;
}

// The body in the headers that the flags ask for.
Octets DatagramOf(const FakeLink& link, UINT8 flags, Octets body) {
  Datagram datagram{.from = kPeer, .to = kHere};
  switch (flags & kKind) {
    case kDhcp:
      datagram = {.from = kRouter, .to = kIp4Broadcast, .payload = DhcpReply(link, flags, std::move(body))};
      break;
    case kTftp: datagram.payload = TftpPacket(link, std::move(body)); break;
    case kTcp:
      datagram.protocol = kTcpProtocol;
      datagram.payload = TcpSegment(link, flags, std::move(body));
      break;
    default:
      datagram.protocol = body.size() % 2 == 0 ? kUdp : kTcpProtocol;
      datagram.payload = std::move(body);
      if ((flags & kFix) == 0) return datagram;
  }
  Seal(datagram.payload, datagram.protocol, datagram.from, datagram.to);
  return datagram;
}

// A TFTP read and a TCP connection, each with a pending request.
class Users {
 public:
  explicit Users(const FakeLink& link)
      : tftp_(*Service<EFI_MTFTP4_PROTOCOL>::Open(link.Handle())),
        tcp_(*Service<EFI_TCP4_PROTOCOL>::Open(link.Handle())) {
    const EFI_MTFTP4_CONFIG_DATA tftp_config = {
        .UseDefaultSetting = true, .ServerIp = kPeer, .TryCount = 2, .TimeoutValue = 1};
    Require(tftp_->Configure(tftp_.Get(), &tftp_config) == EFI_SUCCESS);
    Require(tftp_->ReadFile(tftp_.Get(), &file_) == EFI_SUCCESS);

    EFI_TCP4_OPTION option = {.ReceiveBufferSize = 4096, .SendBufferSize = 4096, .DataRetries = 2};
    const EFI_TCP4_CONFIG_DATA tcp_config = {.TimeToLive = 64,
                                             .AccessPoint = {.StationAddress = kHere,
                                                             .SubnetMask = kMask,
                                                             .RemoteAddress = kPeer,
                                                             .RemotePort = kTargetPort,
                                                             .ActiveFlag = true},
                                             .ControlOption = &option};
    Require(tcp_->Configure(tcp_.Get(), &tcp_config) == EFI_SUCCESS);
    Require(tcp_->Connect(tcp_.Get(), &connection_) == EFI_SUCCESS);
  }
  Users(const Users&) = delete;
  Users& operator=(const Users&) = delete;
  ~Users() {
    tftp_->Configure(tftp_.Get(), nullptr);
    tcp_->Configure(tcp_.Get(), nullptr);
  }

  void Poll() const {
    tftp_->Poll(tftp_.Get());
    tcp_->Poll(tcp_.Get());
  }

  void Read() {
    if (reading_ && !reading_->Check()) return;
    reading_.reset();
    received_ = {.DataLength = sizeof(inbox_), .FragmentCount = 1, .FragmentTable = {{sizeof(inbox_), inbox_}}};
    reading_ = *Event::Create();
    receive_ = {.CompletionToken = {.Event = reading_->Get()}, .Packet = {.RxData = &received_}};
    if (tcp_->Receive(tcp_.Get(), &receive_) != EFI_SUCCESS) reading_.reset();
  }

  void Write() {
    if (writing_ && !writing_->Check()) return;
    writing_.reset();
    sent_ = {
        .Push = true, .DataLength = sizeof(outbox_), .FragmentCount = 1, .FragmentTable = {{sizeof(outbox_), outbox_}}};
    writing_ = *Event::Create();
    transmit_ = {.CompletionToken = {.Event = writing_->Get()}, .Packet = {.TxData = &sent_}};
    if (tcp_->Transmit(tcp_.Get(), &transmit_) != EFI_SUCCESS) writing_.reset();
  }

 private:
  static constexpr EFI_MTFTP4_OPTION kOptions[] = {{"blksize", "512"}, {"tsize", "0"}};

  Service<EFI_MTFTP4_PROTOCOL> tftp_;
  Service<EFI_TCP4_PROTOCOL> tcp_;
  Event file_done_ = *Event::Create();
  UINT8 file_buffer_[4096] = {};
  EFI_MTFTP4_TOKEN file_{.Event = file_done_.Get(),
                         .Filename = "dir/file",
                         .OptionCount = std::size(kOptions),
                         .OptionList = kOptions,
                         .BufferSize = sizeof(file_buffer_),
                         .Buffer = file_buffer_};
  Event connected_ = *Event::Create();
  EFI_TCP4_CONNECTION_TOKEN connection_{{.Event = connected_.Get()}};
  UINT8 inbox_[1024] = {};
  EFI_TCP4_RECEIVE_DATA received_{};
  EFI_TCP4_IO_TOKEN receive_{};
  std::optional<Event> reading_;
  UINT8 outbox_[700] = {};
  EFI_TCP4_TRANSMIT_DATA sent_{};
  EFI_TCP4_IO_TOKEN transmit_{};
  std::optional<Event> writing_;
};

void Play(FakeLink& link, ByteReader steps, Users* users) {
  while (steps.Remaining() >= 3) {
    const UINT8 flags = *steps.Read<UINT8>();
    const size_t length = std::min<size_t>(*steps.Read<UINT16>(), kLongestBody);
    Octets body = Octets{} + *steps.ReadBytes(std::min(length, steps.Remaining()));
    if ((flags & kLengthen) != 0) body.resize(body.size() + 1000);
    Octets datagram = DatagramOf(link, flags, std::move(body));
    datagram.shrink_to_fit();
    {
      const FailingAllocation failure((flags & kFailAllocation) != 0 ? length % 16 + 1 : 0);
      link.mnp.Deliver(std::move(datagram));
      if (users != nullptr) users->Poll();
    }
    if (users != nullptr && (flags & kRead) != 0) users->Read();
    if (users != nullptr && (flags & kWrite) != 0) users->Write();
    if ((flags & kTick) != 0) PassSeconds(1);
  }
}

// The settings that the interface keeps in a variable, with the checksum that the fuzzer can't guess. Without them
// the variable is deleted, so that no run inherits another's.
void StoreSettings(const FakeLink& link, std::optional<ByteSpan> stored) {
  Octets variable;
  if (stored) {
    variable = Octets{} + *stored;
    variable.resize(std::max(variable.size(), sizeof(UINT32)));
    WriteAt(variable, 0, UINT16{0});
    WriteAt(variable, 0, static_cast<UINT16>(~NetChecksumBlock(variable)));
  }
  const String name = *NetMacStringOf(link.Handle());
  gRT->SetVariable(const_cast<CHAR16*>(name.CStr()), const_cast<EFI_GUID*>(&EFI_IP4_CONFIG2_PROTOCOL_GUID),
                   EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS, variable.size(), variable.data());
}

// Every item that the driver took from them can be read whole.
void ReadSettings(const FakeLink& link) {
  auto* config = *HandleProtocol<EFI_IP4_CONFIG2_PROTOCOL>(link.Handle());
  for (UINT32 type = 0; type < Ip4Config2DataTypeMaximum; ++type) {
    UINTN size = 0;
    const auto item = static_cast<EFI_IP4_CONFIG2_DATA_TYPE>(type);
    if (config->GetData(config, item, &size, nullptr) != EFI_BUFFER_TOO_SMALL) continue;
    Octets value(size);
    Require(config->GetData(config, item, &size, value.data()) == EFI_SUCCESS && size == value.size());
  }
}

// The services' bindings belong to an image of their own, which the IPv4 driver leaves alone when it unloads.
std::vector<std::unique_ptr<board::LayerDriver>> StartServices() {
  EFI_HANDLE image = nullptr;
  constexpr EFI_GUID kServicesImage = "3c1f7a52-0d6e-4b89-a2f4-6e05d9b8c713"_guid;
  Require(gBS->InstallProtocolInterface(&image, &kServicesImage, EFI_NATIVE_INTERFACE, nullptr) == EFI_SUCCESS);
  const ScopedValue owner(gImageHandle, image);
  std::vector<std::unique_ptr<board::LayerDriver>> drivers;
  for (const board::Layer* layer : {&board::kDhcpLayer, &board::kTftpLayer, &board::kTcpLayer})
    drivers.push_back(std::make_unique<board::LayerDriver>(*layer));
  return drivers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  [[maybe_unused]] static const bool is_prepared = (PrepareFirmwareForIp4(), true);
  [[maybe_unused]] static const auto services = StartServices();
  if (size == 0) return 0;
  FakeLink link;
  ByteReader rest({data + 1, size - 1});
  std::optional<ByteSpan> stored;
  if ((data[0] & kStoredSettings) != 0) {
    const size_t length = rest.Read<UINT8>().ValueOr(0);
    stored = *rest.ReadBytes(std::min(length, rest.Remaining()));
  }
  StoreSettings(link, stored);
  const board::Usage before = FirmwareUsage();
  Require(gImage.entry() && gBS->ConnectController(link.Handle(), nullptr, nullptr, true) == EFI_SUCCESS);
  if (stored) {
    ReadSettings(link);
  } else {
    std::optional<Users> users;
    // The policy is stored, so each run sets its own.
    const bool by_dhcp = (data[0] & 1) == 0;
    Require(SetItem(link, Ip4Config2DataTypePolicy, by_dhcp ? Ip4Config2PolicyDhcp : Ip4Config2PolicyStatic) ==
            EFI_SUCCESS);
    if (!by_dhcp) {
      Require(SetAddress(link, kHere) == EFI_SUCCESS);
      SetItem(link, Ip4Config2DataTypeGateway, kRouter.Wire());
      users.emplace(link);
    }
    Play(link, rest, users ? &*users : nullptr);
  }
  for (const FakeMnp::Frame& frame : link.mnp.sent) {
    Require(frame.bytes.size() <= link.mnp.mode.MaxPacketSize);
    Datagram::Parse(frame.bytes);
  }
  Require(gImage.unload().Ok());
  const board::Usage after = FirmwareUsage();
  Require(after.pool_blocks == before.pool_blocks && after.events == before.events);
  return 0;
}

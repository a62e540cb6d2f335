#include "board/network/tftp.h"

#include <cstring>

#include "board/core/decline.h"
#include "board/devices/network/ethernet.h"
#include "board/network/udp.h"
#include "lib/base/number.h"
#include "lib/base/text.h"
#include "uefi/mtftp4.h"

namespace board {
namespace {

using Options = std::vector<EFI_MTFTP4_OPTION>;

constexpr UINT16 kServerPort = 69;
constexpr size_t kDefaultBlockSize = 512;
constexpr size_t kSmallestBlockSize = 8;
constexpr size_t kLargestBlockSize = 65464;
constexpr size_t kLongestRequest = 1432;
constexpr UINT64 kLongestTimeout = 255;
constexpr const CHAR8* kSupportedOptions[] = {"blksize", "timeout", "tsize"};

// How the packets of data, acknowledgement and error begin.
struct Head {
  BigEndian<UINT16> opcode;
  BigEndian<UINT16> number;
};

void Append(std::vector<UINT8>& packet, ByteSpan bytes) { packet.insert(packet.end(), bytes.begin(), bytes.end()); }
void AppendText(std::vector<UINT8>& packet, const CHAR8* text) { Append(packet, BytesAt(text, std::strlen(text) + 1)); }

// They point into the packet.
Result<Options> OptionsOf(ByteSpan packet) {
  ByteReader reader(packet);
  if (TRY(reader.ReadBigEndian<UINT16>()) != EFI_MTFTP4_OPCODE_OACK) return Error(EFI_INVALID_PARAMETER);
  Options options;
  while (!reader.AtEnd()) {
    const AsciiView name = TRY(reader.ReadAscii());
    options.push_back({name.data(), TRY(reader.ReadAscii()).data()});
  }
  return options;
}

Result<UINT64> NumberOf(std::span<const EFI_MTFTP4_OPTION> options, const CHAR8* name, UINT64 maximum, UINT64 absent) {
  const auto found =
      std::ranges::find_if(options, [=](auto& option) { return strcasecmp(option.OptionStr, name) == 0; });
  return found == options.end() ? Result<UINT64>(absent) : ParseDecimal(ViewOf(found->ValueStr), maximum);
}

// A copy in pool that the caller frees.
template <typename T>
Result<T*> HandOver(ByteSpan bytes) {
  void* copy = AllocateForCaller(bytes.size());
  if (copy == nullptr) return Error(EFI_OUT_OF_RESOURCES);
  std::ranges::copy(bytes, static_cast<UINT8*>(copy));
  return static_cast<T*>(copy);
}

class TftpClient final : public Child {
 public:
  explicit TftpClient(Site site)
      : site_(site),
        protocol_{{.GetModeData = Member<&TftpClient::GetModeData>::Call,
                   .Configure = Member<&TftpClient::Configure>::Call,
                   .GetInfo = Member<&TftpClient::GetInfo>::Call,
                   .ParseOptions = Member<&TftpClient::ParseOptions>::Call,
                   .ReadFile = Member<&TftpClient::ReadFile>::Call,
                   .Poll = Member<&TftpClient::Poll>::Call},
                  this} {
    Decline(protocol_.WriteFile, protocol_.ReadDirectory);
  }

  void* protocol() override { return protocol_.get(); }

  void Reset() override {
    Finish(EFI_ABORTED);
    config_ = {};
    if (const auto socket = std::exchange(socket_, nullptr)) socket->Close();
  }

 private:
  struct Transfer {
    EFI_MTFTP4_TOKEN* token = nullptr;  // Null once it has ended.
    EFI_EVENT done = nullptr;
    Endpoint server;
    bool has_answered = false;  // From then on the server's port is that of its answer.
    UINT16 tries = 0;
    UINT16 tries_left = 0;
    std::chrono::seconds timeout{};
    size_t asked_block_size = kDefaultBlockSize;
    size_t block_size = kDefaultBlockSize;
    UINT64 blocks = 0;
    UINT64 received = 0;
    UINT16 last_number = 0;
    std::vector<UINT8> last_sent;
  };

  EFI_STATUS GetModeData(EFI_MTFTP4_MODE_DATA* mode) {
    if (mode == nullptr) return EFI_INVALID_PARAMETER;
    *mode = {config_, std::size(kSupportedOptions), kSupportedOptions, 0, nullptr};
    return EFI_SUCCESS;
  }

  Result<void> Configure(const EFI_MTFTP4_CONFIG_DATA* config) {
    if (config != nullptr && transfer_.token != nullptr) return Error(EFI_ACCESS_DENIED);
    {
      // No longer than this: the default address that the socket may wait for is applied at that priority.
      const RaisedTpl raised(TPL_CALLBACK);
      Reset();
    }
    if (config == nullptr) return {};
    const Ip4Address server = config->ServerIp;
    if (server.IsZero() || NetIp4AddressClass(server) >= Ip4Class::kD) return Error(EFI_INVALID_PARAMETER);
    auto socket = std::make_shared<UdpSocket>([this](const Datagram& datagram) { OnDatagram(datagram); });
    TRY(socket->Open(site_,
                     {config->UseDefaultSetting != 0, config->StationIp, config->SubnetMask, config->GatewayIp}));
    socket_ = std::move(socket);
    config_ = *config;
    return {};
  }

  // Asks for the file, keeps the first answer and calls the transfer off.
  Result<void> GetInfo(const EFI_MTFTP4_OVERRIDE_DATA* override_data, const CHAR8* name, const CHAR8* mode,
                       UINT8 option_count, const EFI_MTFTP4_OPTION* options, UINT32* length,
                       EFI_MTFTP4_PACKET** packet) {
    if (length == nullptr || packet == nullptr) return Error(EFI_INVALID_PARAMETER);
    *length = 0;
    *packet = nullptr;
    std::vector<UINT8> answer;
    EFI_MTFTP4_TOKEN token = {.OverrideData = const_cast<EFI_MTFTP4_OVERRIDE_DATA*>(override_data),
                              .Filename = name,
                              .ModeStr = mode,
                              .OptionCount = option_count,
                              .OptionList = options,
                              .Context = &answer,
                              .CheckPacket = KeepAnswer};
    const Result<void> outcome = ReadFile(&token);
    if (answer.empty() || outcome.Status() == EFI_TFTP_ERROR) return outcome;
    *packet = TRY(HandOver<EFI_MTFTP4_PACKET>(answer));
    *length = static_cast<UINT32>(answer.size());
    return {};
  }

  static EFI_STATUS EFIAPI KeepAnswer(EFI_MTFTP4_PROTOCOL* /*self*/, EFI_MTFTP4_TOKEN* token, UINT16 length,
                                      EFI_MTFTP4_PACKET* packet) {
    Append(*static_cast<std::vector<UINT8>*>(token->Context), BytesAt(packet, length));
    return EFI_ABORTED;
  }

  Result<void> ParseOptions(UINT32 length, const EFI_MTFTP4_PACKET* packet, UINT32* count, EFI_MTFTP4_OPTION** list) {
    if (packet == nullptr || count == nullptr) return Error(EFI_INVALID_PARAMETER);
    // A server that knows no options answers with data.
    const Options options = OptionsOf(BytesAt(packet, length)).ValueOr({});
    *count = static_cast<UINT32>(options.size());
    if (options.empty()) return Error(EFI_UNSUPPORTED);
    if (list != nullptr) *list = TRY(HandOver<EFI_MTFTP4_OPTION>(BytesOf(options)));
    return {};
  }

  Result<void> ReadFile(EFI_MTFTP4_TOKEN* token) {
    if (token == nullptr || token->Filename == nullptr || (token->OptionCount != 0 && token->OptionList == nullptr) ||
        (token->Buffer == nullptr && token->CheckPacket == nullptr)) {
      return Error(EFI_INVALID_PARAMETER);
    }
    if (!socket_) return Error(EFI_NOT_STARTED);
    if (transfer_.token != nullptr) return Error(EFI_ACCESS_DENIED);
    const auto self = shared_from_this();
    if (token->Event != nullptr) return Begin(*token, token->Event);
    const auto socket = socket_;
    const Event done = TRY(Event::Create());
    TRY(Begin(*token, done.Get()));
    socket->RunUntil(done);
    return token->Status;
  }

  EFI_STATUS Poll() {
    if (!socket_) return EFI_NOT_STARTED;
    socket_->Poll();
    return EFI_SUCCESS;
  }

  Result<void> Begin(EFI_MTFTP4_TOKEN& token, EFI_EVENT done) {
    const std::span options(token.OptionList, token.OptionCount);
    const Result<UINT64> block_size = NumberOf(options, "blksize", kLargestBlockSize, kDefaultBlockSize);
    if (!block_size || *block_size < kSmallestBlockSize) return Error(EFI_UNSUPPORTED);
    std::vector<UINT8> request;
    Append(request, BytesOf(BigEndian(EFI_MTFTP4_OPCODE_RRQ)));
    AppendText(request, token.Filename);
    AppendText(request, token.ModeStr != nullptr ? token.ModeStr : "octet");
    for (const auto [name, value] : options) {
      AppendText(request, name);
      AppendText(request, value);
    }
    if (request.size() > kLongestRequest) return Error(EFI_INVALID_PARAMETER);

    const EFI_MTFTP4_OVERRIDE_DATA configured = {
        {}, config_.ServerIp, config_.InitialServerPort, config_.TryCount, config_.TimeoutValue};
    const EFI_MTFTP4_OVERRIDE_DATA& chosen = token.OverrideData ? *token.OverrideData : configured;
    const RaisedTpl raised(TPL_CALLBACK);
    token.Status = EFI_NOT_READY;
    transfer_ = {.token = &token,
                 .done = done,
                 .server = {chosen.ServerIp, chosen.ServerPort != 0 ? chosen.ServerPort : kServerPort},
                 .tries = std::max<UINT16>(chosen.TryCount, 1),
                 .timeout = std::chrono::seconds(std::max<UINT16>(chosen.TimeoutValue, 1)),
                 .asked_block_size = *block_size};
    socket_->Bind(config_.LocalPort);
    if (const Result<void> sent = SendUntilAnswered(request); !sent) Finish(sent.Status());
    return {};
  }

  void Finish(EFI_STATUS status) {
    timer_.Cancel();
    EFI_MTFTP4_TOKEN* token = std::exchange(transfer_.token, nullptr);
    if (token == nullptr) return;
    token->Status = status;
    if (status == EFI_SUCCESS || status == EFI_BUFFER_TOO_SMALL) token->BufferSize = transfer_.received;
    gBS->SignalEvent(transfer_.done);
  }

  void SendError(Endpoint to, UINT16 code, const CHAR8* message) {
    std::vector<UINT8> packet;
    Append(packet, BytesOf(Head{EFI_MTFTP4_OPCODE_ERROR, code}));
    AppendText(packet, message);
    Ignore(socket_->Send(to, packet));
  }

  void GiveUp(EFI_STATUS status, UINT16 code, const CHAR8* message) {
    if (transfer_.token == nullptr) return;
    Finish(status);
    SendError(transfer_.server, code, message);
  }

  Result<void> SendUntilAnswered(ByteSpan packet) {
    transfer_.last_sent.assign(packet.begin(), packet.end());
    transfer_.tries_left = transfer_.tries;
    return SendAgain();
  }

  Result<void> SendAgain() {
    --transfer_.tries_left;
    timer_.RunAfter(transfer_.timeout);
    return socket_->Send(transfer_.server, transfer_.last_sent);
  }

  // One that can't be sent is as good as lost.
  void Acknowledge() { Ignore(SendUntilAnswered(BytesOf(Head{EFI_MTFTP4_OPCODE_ACK, transfer_.last_number}))); }

  void OnTimeout() {
    const auto self = shared_from_this();
    EFI_MTFTP4_TOKEN* token = transfer_.token;
    if (token->TimeoutCallback != nullptr && EFI_ERROR(token->TimeoutCallback(protocol_.get(), token))) {
      return GiveUp(EFI_ABORTED, EFI_MTFTP4_ERRORCODE_NOT_DEFINED, "Cancelled");
    }
    if (transfer_.token == nullptr || transfer_.tries_left == 0) return Finish(EFI_TIMEOUT);
    Ignore(SendAgain());
  }

  // Shows the caller a packet, and tells whether the transfer goes on.
  bool Consult(MutableByteSpan packet) {
    EFI_MTFTP4_TOKEN* token = transfer_.token;
    if (token->CheckPacket == nullptr) return true;
    auto* shown = reinterpret_cast<EFI_MTFTP4_PACKET*>(packet.data());
    const EFI_STATUS answer = token->CheckPacket(protocol_.get(), token, static_cast<UINT16>(packet.size()), shown);
    return !EFI_ERROR(answer) && transfer_.token == token;
  }

  void OnDatagram(const Datagram& datagram) {
    const Result<BigEndian<UINT16>> opcode = ReadAt<BigEndian<UINT16>>(datagram.payload);
    if (transfer_.token == nullptr || !opcode || datagram.from.address != transfer_.server.address) return;
    const auto self = shared_from_this();
    if (transfer_.has_answered && datagram.from != transfer_.server) {
      if (*opcode == EFI_MTFTP4_OPCODE_ERROR) return;
      return SendError(datagram.from, EFI_MTFTP4_ERRORCODE_UNKNOWN_TRANSFER_ID, "Unknown transfer");
    }
    // Options follow the opcode at once, and may be missing, so that it stands alone.
    if (*opcode == EFI_MTFTP4_OPCODE_OACK) return OnOptions(datagram);
    const Result<Head> head = ReadAt<Head>(datagram.payload);
    if (!head) return;
    switch (head->opcode) {
      case EFI_MTFTP4_OPCODE_DATA: return OnData(datagram, head->number);
      case EFI_MTFTP4_OPCODE_ERROR: Consult(datagram.payload); return Finish(EFI_TFTP_ERROR);
      default: return;
    }
  }

  // Settles on the sender as the peer, and tells whether the caller lets the transfer go on.
  bool Accept(const Datagram& datagram) {
    transfer_.server = datagram.from;
    transfer_.has_answered = true;
    if (Consult(datagram.payload)) return true;
    GiveUp(EFI_ABORTED, EFI_MTFTP4_ERRORCODE_REQUEST_DENIED, "Cancelled");
    return false;
  }

  // The server may only take up what was asked (RFC 2347): a block size no larger, the same timeout, and the size. An
  // acknowledgement of no option at all takes up nothing.
  Result<void> TakeOptions(ByteSpan packet) {
    const std::span asked(transfer_.token->OptionList, transfer_.token->OptionCount);
    const Options taken = TRY(OptionsOf(packet));
    if (taken.empty()) return Error(EFI_PROTOCOL_ERROR);
    size_t block_size = kDefaultBlockSize;
    std::chrono::seconds timeout = transfer_.timeout;
    for (const auto [name, value] : taken) {
      const auto request = std::ranges::find_if(asked, [=](auto& one) { return strcasecmp(one.OptionStr, name) == 0; });
      if (request == asked.end()) return Error(EFI_PROTOCOL_ERROR);
      if (strcasecmp(name, "blksize") == 0) {
        block_size = TRY(ParseDecimal(ViewOf(value), transfer_.asked_block_size));
        if (block_size < kSmallestBlockSize) return Error(EFI_PROTOCOL_ERROR);
      } else if (strcasecmp(name, "timeout") == 0) {
        const UINT64 seconds = TRY(ParseDecimal(ViewOf(value), kLongestTimeout));
        if (seconds == 0 || seconds != TRY(ParseDecimal(ViewOf(request->ValueStr)))) return Error(EFI_PROTOCOL_ERROR);
        timeout = std::chrono::seconds(seconds);
      } else if (strcasecmp(name, "tsize") != 0) {
        return Error(EFI_PROTOCOL_ERROR);  // Asked for, but not one that this client keeps to.
      }
    }
    transfer_.block_size = block_size;
    transfer_.timeout = timeout;
    return {};
  }

  // Options are checked before the caller sees them.
  void OnOptions(const Datagram& datagram) {
    if (transfer_.has_answered) {
      if (transfer_.blocks == 0) Ignore(socket_->Send(transfer_.server, transfer_.last_sent));
      return;
    }
    if (!TakeOptions(datagram.payload)) {
      transfer_.server = datagram.from;
      return GiveUp(EFI_PROTOCOL_ERROR, EFI_MTFTP4_ERRORCODE_REQUEST_DENIED, "Bad options");
    }
    if (Accept(datagram)) Acknowledge();
  }

  // After block 65535 some servers go on with 0, and some with 1.
  bool IsNext(UINT16 number) const {
    return number == static_cast<UINT16>(transfer_.last_number + 1) ||
           (transfer_.last_number == UINT16_MAX && number == 1);
  }

  void OnData(const Datagram& datagram, UINT16 number) {
    // The server has missed our acknowledgement.
    if (transfer_.blocks != 0 && number == transfer_.last_number) {
      return Ignore(socket_->Send(transfer_.server, transfer_.last_sent));
    }
    const ByteSpan data = datagram.payload.subspan(sizeof(Head));
    if (!IsNext(number) || data.size() > transfer_.block_size || !Accept(datagram)) return;
    const UINT64 offset = std::exchange(transfer_.received, transfer_.received + data.size());
    if (auto* buffer = static_cast<UINT8*>(transfer_.token->Buffer)) {
      if (transfer_.received > transfer_.token->BufferSize) {
        return GiveUp(EFI_BUFFER_TOO_SMALL, EFI_MTFTP4_ERRORCODE_DISK_FULL, "No room for the file");
      }
      std::ranges::copy(data, buffer + offset);
    }
    ++transfer_.blocks;
    transfer_.last_number = number;
    Acknowledge();
    if (data.size() < transfer_.block_size) Finish(EFI_SUCCESS);
  }

  Site site_;
  Served<EFI_MTFTP4_PROTOCOL, TftpClient> protocol_;
  EFI_MTFTP4_CONFIG_DATA config_{};
  Transfer transfer_;
  Task timer_{[this] { OnTimeout(); }};
  std::shared_ptr<UdpSocket> socket_;
};

}  // namespace

constexpr Layer kTftpLayer = LayerOf<Ip4Service<EFI_MTFTP4_PROTOCOL, TftpClient>, EFI_IP4_PROTOCOL>(u"TFTP Driver");

}  // namespace board

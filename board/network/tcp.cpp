#include "board/network/tcp.h"

#include <algorithm>
#include <deque>

#include "board/core/decline.h"
#include "board/core/path_bytes.h"
#include "board/network/tcp_connection.h"
#include "lib/device_path/device_path.h"
#include "lib/net/address.h"

namespace board {
namespace {

constexpr Duration kLull = std::chrono::milliseconds(1);
constexpr EFI_TCP4_OPTION kDefaults = {.ReceiveBufferSize = 0x20'0000, .SendBufferSize = 0x20'0000, .DataRetries = 6};

template <typename Data>
std::span<EFI_FRAGMENT_DATA> FragmentsOf(Data& data) {
  return {&data.FragmentTable[0], data.FragmentCount};
}

class Socket final : public Child {
 public:
  explicit Socket(Site site)
      : site_(site),
        protocol_{{.GetModeData = Member<&Socket::GetModeData>::Call,
                   .Configure = Member<&Socket::Configure>::Call,
                   .Routes = Member<&Socket::Routes>::Call,
                   .Connect = Member<&Socket::Connect>::Call,
                   .Transmit = Member<&Socket::Transmit>::Call,
                   .Receive = Member<&Socket::Receive>::Call,
                   .Close = Member<&Socket::Close>::Call,
                   .Cancel = Member<&Socket::Cancel>::Call,
                   .Poll = Member<&Socket::Poll>::Call},
                  this} {
    Decline(protocol_.Accept);
  }
  ~Socket() override { on_segment_.Retire(); }

  void* protocol() override { return protocol_.get(); }

  void Reset() override {
    if (connection_) connection_->Abort();
    ip_.reset();
    is_deaf_ = false;
    on_segment_.Cancel();
    connection_.reset();
    path_protocol_ = {};
    while (!requests_.empty()) Complete(requests_.begin(), EFI_ABORTED);
  }

 private:
  enum class Kind { kConnect, kTransmit, kReceive, kClose };
  struct Request {
    Kind kind;
    EFI_TCP4_COMPLETION_TOKEN* token;
  };

  EFI_IP4_PROTOCOL* ip() const { return ip_->Get(); }

  Result<void> GetModeData(EFI_TCP4_CONNECTION_STATE* state, EFI_TCP4_CONFIG_DATA* config, EFI_IP4_MODE_DATA* ip4_mode,
                           EFI_MANAGED_NETWORK_CONFIG_DATA* mnp_config, EFI_SIMPLE_NETWORK_MODE* snp_mode) {
    if (!ip_) return Error(EFI_NOT_STARTED);
    if (state != nullptr) *state = connection_ ? connection_->State() : Tcp4StateClosed;
    if (config != nullptr) {
      *config = {config_.TypeOfService, config_.TimeToLive, config_.AccessPoint, config->ControlOption};
      if (config->ControlOption != nullptr) *config->ControlOption = options_;
    }
    return ip()->GetModeData(ip(), ip4_mode, mnp_config, snp_mode);
  }

  Result<void> Configure(const EFI_TCP4_CONFIG_DATA* config) {
    const RaisedTpl raised(TPL_CALLBACK);
    if (config == nullptr) {
      Reset();
      return {};
    }
    if (ip_) return Error(EFI_ACCESS_DENIED);
    const EFI_TCP4_ACCESS_POINT& ends = config->AccessPoint;
    if (!ends.ActiveFlag || ends.UseDefaultAddress) return Error(EFI_UNSUPPORTED);
    // An active open may not ask a broadcast address or a group to answer, nor go where no host is (RFC 1122).
    if (NetIp4PeerAddressFault(ends.RemoteAddress, ends.StationAddress, ends.SubnetMask) || ends.RemotePort == 0) {
      return Error(EFI_INVALID_PARAMETER);
    }

    config_ = *config;
    if (ends.StationPort == 0) config_.AccessPoint.StationPort = NextEphemeralPort();
    options_ = config->ControlOption != nullptr ? *config->ControlOption : kDefaults;
    for (const auto field :
         {&EFI_TCP4_OPTION::ReceiveBufferSize, &EFI_TCP4_OPTION::SendBufferSize, &EFI_TCP4_OPTION::DataRetries}) {
      if (options_.*field == 0) options_.*field = kDefaults.*field;
    }
    const Result<void> opened = OpenIp();
    if (!opened) Reset();
    return opened;
  }

  Result<void> OpenIp() {
    const EFI_IP4_CONFIG_DATA config = {.DefaultProtocol = kTcp,
                                        .StationAddress = config_.AccessPoint.StationAddress,
                                        .SubnetMask = config_.AccessPoint.SubnetMask,
                                        .TypeOfService = config_.TypeOfService,
                                        .TimeToLive = config_.TimeToLive};
    ip_ = std::make_unique<Client<EFI_IP4_PROTOCOL>>();
    TRY(ip_->Open(site_));
    TRY(ip()->Configure(ip(), &config));
    TRY(ip()->Receive(ip(), &reception_));
    return PublishPath();
  }

  Result<void> PublishPath() {
    const EFI_TCP4_ACCESS_POINT& ends = config_.AccessPoint;
    const IPv4_DEVICE_PATH node = {.LocalIpAddress = ends.StationAddress,
                                   .RemoteIpAddress = ends.RemoteAddress,
                                   .LocalPort = ends.StationPort,
                                   .RemotePort = ends.RemotePort,
                                   .Protocol = kTcp,
                                   .StaticIpAddress = true,
                                   .SubnetMask = ends.SubnetMask};
    path_ = PathBytes(TRY(DevPathOfHandle(site_.controller)).bytes()).Then(MESSAGING_DEVICE_PATH, MSG_IPv4_DP, node);
    for (EFI_HANDLE handle : TRY(HandlesWith(EFI_TCP4_PROTOCOL_GUID))) {
      if (FindProtocol<EFI_TCP4_PROTOCOL>(handle) != protocol_.get()) continue;
      path_protocol_ = TRY(InstalledProtocol::Install(handle, EFI_DEVICE_PATH_PROTOCOL_GUID, path_.get()));
    }
    return {};
  }

  EFI_STATUS Routes(BOOLEAN remove, const EFI_IPv4_ADDRESS* subnet, const EFI_IPv4_ADDRESS* mask,
                    const EFI_IPv4_ADDRESS* gateway) {
    return ip_ ? ip()->Routes(ip(), remove, subnet, mask, gateway) : EFI_NOT_STARTED;
  }

  Result<void> Connect(EFI_TCP4_CONNECTION_TOKEN* token) {
    if (token == nullptr || token->CompletionToken.Event == nullptr) return Error(EFI_INVALID_PARAMETER);
    if (!ip_) return Error(EFI_NOT_STARTED);
    if (connection_) return Error(EFI_ACCESS_DENIED);
    const RaisedTpl raised(TPL_CALLBACK);
    const EFI_TCP4_ACCESS_POINT& ends = config_.AccessPoint;
    connection_ = std::make_shared<TcpConnection>(
        Endpoint{ends.StationAddress, ends.StationPort}, Endpoint{ends.RemoteAddress, ends.RemotePort},
        TcpConnection::Limits{options_.ReceiveBufferSize, options_.DataRetries},
        [this](std::vector<UINT8> segment) { Send(std::move(segment)); });
    requests_.push_back({Kind::kConnect, &token->CompletionToken});
    Drive([](TcpConnection& connection) { connection.Open(); });
    return {};
  }

  Result<void> Transmit(EFI_TCP4_IO_TOKEN* token) {
    if (token == nullptr || token->Packet.TxData == nullptr) return Error(EFI_INVALID_PARAMETER);
    if (connection_ && connection_->IsFinishing()) return Error(EFI_ACCESS_DENIED);
    return Submit({Kind::kTransmit, &token->CompletionToken});
  }

  Result<void> Receive(EFI_TCP4_IO_TOKEN* token) {
    if (token == nullptr || token->Packet.RxData == nullptr) return Error(EFI_INVALID_PARAMETER);
    return Submit({Kind::kReceive, &token->CompletionToken});
  }

  Result<void> Close(EFI_TCP4_CLOSE_TOKEN* token) {
    if (token == nullptr) return Error(EFI_INVALID_PARAMETER);
    const bool aborts = token->AbortOnClose;
    return Submit({Kind::kClose, &token->CompletionToken}, [aborts](TcpConnection& connection) {
      if (aborts || !connection.IsEstablished()) {
        connection.Abort();
      } else {
        connection.Finish();
      }
    });
  }

  Result<void> Submit(Request request, const std::function<void(TcpConnection&)>& action = {}) {
    if (request.token->Event == nullptr) return Error(EFI_INVALID_PARAMETER);
    if (!ip_) return Error(EFI_NOT_STARTED);
    if (!connection_ || Find(request.token) != requests_.end()) return Error(EFI_ACCESS_DENIED);
    const RaisedTpl raised(TPL_CALLBACK);
    NoteProgress();
    requests_.push_back(request);
    Drive(action);
    return {};
  }

  EFI_STATUS Cancel(EFI_TCP4_COMPLETION_TOKEN* token) {
    if (!ip_) return EFI_NOT_STARTED;
    const RaisedTpl raised(TPL_CALLBACK);
    if (token != nullptr && Find(token) == requests_.end()) return EFI_NOT_FOUND;
    if (token != nullptr) Complete(Find(token), EFI_ABORTED);
    while (token == nullptr && !requests_.empty()) Complete(requests_.begin(), EFI_ABORTED);
    return EFI_SUCCESS;
  }

  EFI_STATUS Poll() {
    if (!ip_) return EFI_NOT_STARTED;
    const auto self = shared_from_this();
    const RaisedTpl raised(TPL_CALLBACK);
    has_heard_ = false;
    if (is_deaf_) Listen();
    const EFI_STATUS status = ip()->Poll(ip());
    SignalAndDispatch(nullptr);
    if (!has_heard_) EndBurst();
    return status;
  }

  // Acts on the connection, and then ends the requests that can be ended, each kind in its order.
  void Drive(const std::function<void(TcpConnection&)>& action) {
    const auto self = shared_from_this();
    const auto connection = connection_;
    if (!connection) return;
    if (action) action(*connection);
    if (std::exchange(is_serving_, true)) return;
    while (connection_ == connection && ServeOne()) connection->Flush();
    is_serving_ = false;
    if (const std::optional<Duration> deadline = connection->Deadline(); deadline && !std::exchange(is_timed_, true)) {
      on_timer_.RunAfter(*deadline - Now());
    }
  }

  bool ServeOne() {
    const auto ready =
        std::ranges::find_if(requests_, [this](const Request& request) { return IsReady(request.kind); });
    if (ready == requests_.end()) return false;
    const Request request = *ready;
    requests_.erase(ready);
    request.token->Status = Serve(request);
    gBS->SignalEvent(request.token->Event);
    return true;
  }

  bool IsReady(Kind kind) const {
    if (connection_->Failure() != EFI_SUCCESS) return true;
    switch (kind) {
      case Kind::kConnect: return connection_->IsEstablished();
      case Kind::kTransmit: return connection_->Unacknowledged() < options_.SendBufferSize;
      case Kind::kReceive: return connection_->Unread() != 0 || connection_->HasPeerFinished();
      case Kind::kClose: return connection_->HasFinished();
    }
    return false;
  }

  EFI_STATUS Serve(Request request) {
    const auto connection = connection_;
    if (request.kind == Kind::kClose) return EFI_SUCCESS;
    if (request.kind == Kind::kConnect) return connection->Failure();
    const auto& packet = reinterpret_cast<EFI_TCP4_IO_TOKEN*>(request.token)->Packet;
    if (request.kind == Kind::kTransmit) {
      TRY(connection->Failure());
      for (const auto& piece : FragmentsOf(*packet.TxData)) {
        connection->Write(BytesAt(piece.FragmentBuffer, piece.FragmentLength));
      }
      return EFI_SUCCESS;
    }
    if (connection->Unread() == 0) return EFI_ERROR(connection->Failure()) ? connection->Failure() : EFI_CONNECTION_FIN;
    packet.RxData->UrgentFlag = false;
    packet.RxData->DataLength = 0;
    for (auto& piece : FragmentsOf(*packet.RxData)) {
      piece.FragmentLength =
          static_cast<UINT32>(connection->Read(MutableBytesAt(piece.FragmentBuffer, piece.FragmentLength)));
      packet.RxData->DataLength += piece.FragmentLength;
    }
    return EFI_SUCCESS;
  }

  std::deque<Request>::iterator Find(const EFI_TCP4_COMPLETION_TOKEN* token) {
    return std::ranges::find(requests_, token, &Request::token);
  }

  void Complete(const std::deque<Request>::iterator& request, EFI_STATUS status) {
    EFI_TCP4_COMPLETION_TOKEN& token = *request->token;
    requests_.erase(request);
    token.Status = status;
    gBS->SignalEvent(token.Event);
  }

  // A segment that can't be sent is as good as lost.
  void Send(std::vector<UINT8> segment) {
    if (ip_) Ignore(sender_.Send(*ip(), config_.AccessPoint.RemoteAddress, std::move(segment)));
  }

  void OnSegment() {
    if (reception_.Status != EFI_SUCCESS) return;
    const auto self = shared_from_this();
    EFI_IP4_RECEIVE_DATA& data = *reception_.Packet.RxData;
    const Ip4Address source = data.Header->SourceAddress;
    const Ip4Address destination = data.Header->DestinationAddress;
    ByteQueue segment;
    for (const auto& piece : FragmentsOf(data)) segment.Add(BytesAt(piece.FragmentBuffer, piece.FragmentLength));
    gBS->SignalEvent(data.RecycleSignal);
    Drive([&](TcpConnection& connection) { connection.OnSegment(source, destination, segment.View()); });
    has_heard_ = true;
    // For a user who doesn't poll.
    if (connection_ && connection_->IsInBurst() && !std::exchange(awaits_lull_, true)) on_lull_.RunAfter(kLull);
    Listen();
  }

  // The driver may lack the memory, and then the next poll tries again.
  void Listen() { is_deaf_ = ip_ && EFI_ERROR(ip()->Receive(ip(), &reception_)); }

  void EndBurst() {
    if (const auto connection = connection_) connection->AcknowledgeBurst();
  }

  void OnLull() {
    awaits_lull_ = false;
    EndBurst();
  }

  // The deadline moves with every acknowledgement, and the timer only catches up here.
  void OnTimer() {
    is_timed_ = false;
    Drive([](TcpConnection& connection) {
      if (connection.Deadline() && *connection.Deadline() <= Now()) connection.OnDeadline();
    });
  }

  Site site_;
  Served<EFI_TCP4_PROTOCOL, Socket> protocol_;
  EFI_TCP4_CONFIG_DATA config_{};
  EFI_TCP4_OPTION options_{};
  PathBytes path_;
  InstalledProtocol path_protocol_;
  std::shared_ptr<TcpConnection> connection_;
  std::deque<Request> requests_;
  bool is_serving_ = false;
  bool is_timed_ = false;
  bool has_heard_ = false;
  bool is_deaf_ = false;
  bool awaits_lull_ = false;
  Ip4Sender sender_;
  Task on_timer_{[this] { OnTimer(); }};
  Task on_lull_{[this] { OnLull(); }};
  Task on_segment_{[this] { OnSegment(); }};
  EFI_IP4_COMPLETION_TOKEN reception_{.Event = on_segment_.event()};
  std::unique_ptr<Client<EFI_IP4_PROTOCOL>> ip_;
};

}  // namespace

constexpr Layer kTcpLayer = LayerOf<Ip4Service<EFI_TCP4_PROTOCOL, Socket>, EFI_IP4_PROTOCOL>(u"TCP Driver");

}  // namespace board

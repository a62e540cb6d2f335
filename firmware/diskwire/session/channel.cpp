#include "diskwire/session/channel.h"

#include <algorithm>

namespace diskwire {
namespace {

constexpr Interval kConnectPatience = Seconds(16);
constexpr Interval kSendPatience = Seconds(30);
constexpr Interval kAbortPatience = Seconds(1);

constexpr UINT8 kHighThroughput = 8;
constexpr UINT32 kBufferSize = 0x20'0000;

struct Transmission {
  EFI_TCP4_TRANSMIT_DATA data;
  EFI_FRAGMENT_DATA further_fragments[Stream::kMostPieces - 1];
};

}  // namespace

IScsiTcpChannel::~IScsiTcpChannel() {
  if (!tcp_) return;
  IScsiTcpAbort();
  tcp_->Configure(tcp_.Get(), nullptr);
}

Result<void> IScsiTcpChannel::IScsiTcpOpen(EFI_HANDLE nic, const ISCSI_NIC_CONNECTION_SETTINGS& endpoints) {
  EFI_TCP4_OPTION options = {.ReceiveBufferSize = kBufferSize,
                             .SendBufferSize = kBufferSize,
                             .DataRetries = 6,
                             .KeepAliveProbes = 4,
                             .EnableWindowScaling = true};
  const EFI_TCP4_CONFIG_DATA config = {.TypeOfService = kHighThroughput,
                                       .TimeToLive = UINT8_MAX,
                                       .AccessPoint = {.StationAddress = endpoints.LocalIp,
                                                       .SubnetMask = endpoints.SubnetMask,
                                                       .RemoteAddress = endpoints.TargetIp,
                                                       .RemotePort = endpoints.TargetPort,
                                                       .ActiveFlag = true},
                                       .ControlOption = &options};
  completion_ = TRY(Event::Calling<&IScsiTcpChannel::IScsiTcpSignalDone>(*this, TPL_NOTIFY));
  deadline_ = TRY(Deadline::Reusable());
  tcp_ = TRY(Service<EFI_TCP4_PROTOCOL>::Open(nic, EFI_OPEN_PROTOCOL_BY_DRIVER));
  TRY(tcp_->Configure(tcp_.Get(), &config));
  if (Ip4Address(endpoints.Gateway).IsZero()) return {};
  constexpr EFI_IPv4_ADDRESS kEverywhere = {};
  return tcp_->Routes(tcp_.Get(), false, &kEverywhere, &kEverywhere, &endpoints.Gateway);
}

Result<void> IScsiTcpChannel::IScsiTcpConnect() {
  TRY(deadline_.Restart(kConnectPatience));
  EFI_TCP4_CONNECTION_TOKEN token = {NewToken()};
  TRY(tcp_->Connect(tcp_.Get(), &token));
  return Await(token.CompletionToken, deadline_);
}

// Should the deadline refuse to be set, it has passed: the reset still goes out, and its token is taken back at once.
void IScsiTcpChannel::IScsiTcpAbort() {
  Ignore(deadline_.Restart(kAbortPatience));
  EFI_TCP4_CLOSE_TOKEN token = {.CompletionToken = NewToken(), .AbortOnClose = true};
  if (!EFI_ERROR(tcp_->Close(tcp_.Get(), &token))) Ignore(Await(token.CompletionToken, deadline_));
}

Result<void> IScsiTcpChannel::IScsiTcpSend(std::initializer_list<ByteSpan> pieces, const Deadline& deadline) {
  ASSERT(pieces.size() <= kMostPieces);
  Transmission transmission = {.data = {.Push = true}};
  EFI_TCP4_TRANSMIT_DATA& data = transmission.data;
  for (const ByteSpan piece : pieces) {
    if (piece.empty()) continue;
    const EFI_FRAGMENT_DATA fragment = {static_cast<UINT32>(piece.size()), const_cast<UINT8*>(piece.data())};
    (data.FragmentCount == 0 ? data.FragmentTable[0] : transmission.further_fragments[data.FragmentCount - 1]) =
        fragment;
    ++data.FragmentCount;
    data.DataLength += fragment.FragmentLength;
  }
  TRY(deadline_.Restart(kSendPatience));
  EFI_TCP4_IO_TOKEN token = {.CompletionToken = NewToken(), .Packet = {.TxData = &data}};
  TRY(tcp_->Transmit(tcp_.Get(), &token));
  return Await(token.CompletionToken, deadline_, deadline);
}

Result<void> IScsiTcpChannel::IScsiTcpReceive(MutableByteSpan buffer, const Deadline& deadline) {
  while (!buffer.empty()) {
    const auto length = static_cast<UINT32>(buffer.size());
    EFI_TCP4_RECEIVE_DATA data = {.DataLength = length, .FragmentCount = 1, .FragmentTable = {{length, buffer.data()}}};
    EFI_TCP4_IO_TOKEN token = {.CompletionToken = NewToken(), .Packet = {.RxData = &data}};
    TRY(tcp_->Receive(tcp_.Get(), &token));
    TRY(Await(token.CompletionToken, deadline));
    buffer = buffer.subspan(std::min(length, data.FragmentTable[0].FragmentLength));
  }
  return {};
}

EFI_TCP4_COMPLETION_TOKEN IScsiTcpChannel::NewToken() {
  is_done_ = false;
  return {.Event = completion_.Get()};
}

// The token is the caller's local, so the service must give it back. One that can't cancel does so when it is reset.
Result<void> IScsiTcpChannel::Await(EFI_TCP4_COMPLETION_TOKEN& token, const Deadline& deadline, const Deadline& also) {
  while (!is_done_ && !deadline.HasPassed() && !also.HasPassed()) tcp_->Poll(tcp_.Get());
  if (is_done_) return token.Status;
  if (EFI_ERROR(tcp_->Cancel(tcp_.Get(), &token))) tcp_->Configure(tcp_.Get(), nullptr);
  return Error(EFI_TIMEOUT);
}

}  // namespace diskwire

#include "netquad/child/tokens.h"

#include "lib/net/dpc.h"
#include "netquad/child/children.h"
#include "netquad/ip/output.h"

namespace netquad {

// Lends the user's buffers to a packet, and so ends when the last of its frames does.
struct Ip4TransmitWrap {
  Ip4TransmitWrap(Ip4ChildInstance& child, EFI_IP4_COMPLETION_TOKEN& token)
      : IpInstance(Shared<Ip4ChildInstance>::Of(child)),
        Token(token),
        Life(WholeSeconds(child.ConfigData.TransmitTimeout)) {}
  Ip4TransmitWrap(const Ip4TransmitWrap&) = delete;
  Ip4TransmitWrap& operator=(const Ip4TransmitWrap&) = delete;

  ~Ip4TransmitWrap() {
    if (auto* item = NetMapLookupKey(IpInstance->TxTokens, &Token)) NetMapDropItem(IpInstance->TxTokens, *item);
    if (!Report.Sent) return;
    Token.Status = Report.Status;
    gBS->SignalEvent(Token.Event);
    Ignore(DpcLibDispatch());
  }

  Shared<Ip4ChildInstance> IpInstance;
  EFI_IP4_COMPLETION_TOKEN& Token;
  // In seconds; 0 for no limit.
  UINT32 Life;
  // Marks what the child is about to cancel.
  bool IsGivenUp = false;
  // link/'s to write, as the frames end.
  Ip4SendReport Report;
};

namespace {

using Child = Ip4ChildInstance;
using Token = EFI_IP4_COMPLETION_TOKEN;
using Fragments = std::span<const NET_BUFFER_FRAGMENT>;

constexpr Error kInvalid(EFI_INVALID_PARAMETER);
constexpr Error kTooLong(EFI_BAD_BUFFER_SIZE);

Result<void> Ip4TokenDuplicate(const auto& pending, const Token& token) {
  for (const auto& item : pending) {
    if (item.ItemKey == &token || item.ItemKey->Event == token.Event) return Error(EFI_ACCESS_DENIED);
  }
  return {};
}

Result<void> CheckFragments(const EFI_IP4_TRANSMIT_DATA& data) {
  if (data.TotalDataLength == 0 || data.FragmentCount == 0) return kInvalid;
  if (data.TotalDataLength > kMaxDatagramSize) return kTooLong;
  size_t total = 0;
  for (const NET_BUFFER_FRAGMENT& fragment : FragmentsOf(data)) {
    if (fragment.FragmentBuffer == nullptr || fragment.FragmentLength == 0) return kInvalid;
    total += fragment.FragmentLength;
  }
  if (total != data.TotalDataLength) return kInvalid;
  return {};
}

bool IsSoundOverride(const EFI_IP4_OVERRIDE_DATA& choices, const Ip4LinkInterface& interface) {
  const Ip4Address source = choices.SourceAddress;
  const Ip4Address gateway = choices.GatewayAddress;
  if (NetIp4AddressClass(source) > Ip4Class::kC || IsBroadcast(Ip4CastOf(source, interface))) return false;
  return gateway.IsZero() || (NetIp4AddressClass(gateway) <= Ip4Class::kC && interface.IsNeighbour(gateway));
}

Result<void> Ip4TxTokenCheck(const Token* token, const Ip4LinkInterface& interface, bool is_raw) {
  if (token == nullptr || token->Event == nullptr || token->Packet.TxData == nullptr) return kInvalid;
  const EFI_IP4_TRANSMIT_DATA& data = *token->Packet.TxData;
  TRY(CheckFragments(data));
  if (is_raw) return {};
  if (data.OptionsLength != 0 && data.OptionsBuffer == nullptr) return kInvalid;
  if (!Ip4OptionsValid(BytesAt(data.OptionsBuffer, data.OptionsLength), Ip4Direction::kSending)) return kInvalid;
  if (data.OverrideData != nullptr && !IsSoundOverride(*data.OverrideData, interface)) return kInvalid;
  if (kMinHeaderSize + RoundUpToWords(data.OptionsLength) + data.TotalDataLength > kMaxDatagramSize) return kTooLong;
  return {};
}

Result<void> Send(Child& child, Token& token, Fragments payload, const Ip4Envelope& envelope) {
  Owned<Ip4TransmitWrap> wrap = TRY(Make<Ip4TransmitWrap>(child, token));
  TRY(NetMapAppend(child.TxTokens, &token, wrap.Get()));
  Ip4SendReport& report = wrap->Report;
  Packet packet = TRY(NetBufferFromFragments(payload, kMaxHeaderSize, 0, std::move(wrap)));
  token.Status = EFI_NOT_READY;
  const Ip4Sender sender{.interface = *child.Interface,
                         .routes = child.RouteTable,
                         .is_raw = child.ConfigData.RawData != 0,
                         .report = report};
  return child.Host.Ip().Send(sender, std::move(packet), envelope);
}

Result<void> SendPayload(Child& child, Token& token) {
  const EFI_IP4_TRANSMIT_DATA& data = *token.Packet.TxData;
  const EFI_IP4_OVERRIDE_DATA defaults{.SourceAddress = child.Interface->Address,
                                       .Protocol = child.ConfigData.DefaultProtocol,
                                       .TypeOfService = child.ConfigData.TypeOfService,
                                       .TimeToLive = child.ConfigData.TimeToLive,
                                       .DoNotFragment = child.ConfigData.DoNotFragment};
  const EFI_IP4_OVERRIDE_DATA& choices = data.OverrideData != nullptr ? *data.OverrideData : defaults;
  const bool must_fit = choices.DoNotFragment != 0;
  if (must_fit && data.TotalDataLength + RoundUpToWords(data.OptionsLength) > child.Host.Ip().View().packet_size.max) {
    return kTooLong;
  }
  return Send(child, token, FragmentsOf(data),
              {.head = {.TypeOfService = choices.TypeOfService,
                        .Fragmentation = ToWire16(must_fit ? kDontFragment : 0),
                        .TimeToLive = choices.TimeToLive,
                        .Protocol = choices.Protocol,
                        .SourceAddress = choices.SourceAddress,
                        .DestinationAddress = data.DestinationAddress},
               .options = BytesAt(data.OptionsBuffer, data.OptionsLength),
               .gateway = choices.GatewayAddress});
}

// The first fragment begins with the whole header.
Result<void> SendRaw(Child& child, Token& token) {
  const EFI_IP4_TRANSMIT_DATA& data = *token.Packet.TxData;
  const MutableByteSpan first =
      MutableBytesAt(data.FragmentTable[0].FragmentBuffer, data.FragmentTable[0].FragmentLength);
  const EFI_IP4_HEADER head = ReadAt<EFI_IP4_HEADER>(first).ValueOr({});
  if (SizeOf(head) < kMinHeaderSize || SizeOf(head) > first.size() || !HasFlag(head, kDontFragment)) return kInvalid;
  const ByteSpan options = first.first(SizeOf(head)).subspan(kMinHeaderSize);
  if (!Ip4OptionsValid(options, Ip4Direction::kSending)) return kInvalid;
  if (data.TotalDataLength > child.Host.Ip().View().packet_size.max) return kTooLong;

  auto payload = TRY(Vector<NET_BUFFER_FRAGMENT>::Copy(FragmentsOf(data)));
  const MutableByteSpan rest = first.subspan(SizeOf(head));
  payload[0] = {.FragmentLength = static_cast<UINT32>(rest.size()), .FragmentBuffer = rest.data()};
  if (rest.empty()) payload.Erase(0);
  return Send(child, token, payload, {.head = head, .options = options});
}

// Every report of the link's frames lies in a transmit's wrap.
void CancelGivenUpFrames(Ip4LinkOps link) {
  link.CancelReported(
      [](const Ip4SendReport& report) { return ContainerOf<&Ip4TransmitWrap::Report>(report).IsGivenUp; });
}

void AbortReceive(Token& token) {
  token.Status = EFI_ABORTED;
  token.Packet.RxData = nullptr;
  gBS->SignalEvent(token.Event);
}

}  // namespace

Result<void> Ip4ChildTransmit(Child& child, Token* token) {
  TRY(child.CheckUsable());
  const bool is_raw = child.ConfigData.RawData != 0;
  TRY(Ip4TxTokenCheck(token, *child.Interface, is_raw));
  TRY(Ip4TokenDuplicate(child.TxTokens, *token));
  return is_raw ? SendRaw(child, *token) : SendPayload(child, *token);
}

Result<void> Ip4ChildReceive(Child& child, Token* token) {
  if (token == nullptr || token->Event == nullptr) return kInvalid;
  if (child.State != Ip4ChildState::kConfigured) return Error(EFI_NOT_STARTED);
  TRY(Ip4TokenDuplicate(child.RxTokens, *token));
  TRY(NetMapAppend(child.RxTokens, token));
  const Result<void> delivered = Ip4ChildDeliver(child);
  if (!delivered) {
    // The caller of a failed call takes its token for unused.
    if (auto* item = NetMapLookupKey(child.RxTokens, token)) NetMapDropItem(child.RxTokens, *item);
  }
  Ignore(DpcLibDispatch());
  return delivered;
}

Result<void> Ip4ChildCancel(Child& child, Token* token) {
  TRY(child.CheckUsable());
  if (token == nullptr) return Ip4ChildCancelTokens(child);
  if (auto* transmit = NetMapLookupKey(child.TxTokens, token)) {
    transmit->ItemValue->IsGivenUp = true;
    CancelGivenUpFrames(child.Host.Link());
    return {};
  }
  auto* receive = NetMapLookupKey(child.RxTokens, token);
  if (receive == nullptr) return Error(EFI_NOT_FOUND);
  AbortReceive(*NetMapDropItem(child.RxTokens, *receive).ItemKey);
  Ignore(DpcLibDispatch());
  return {};
}

Result<void> Ip4ChildCancelTokens(Child& child) {
  for (auto& transmit : child.TxTokens) transmit.ItemValue->IsGivenUp = true;
  CancelGivenUpFrames(child.Host.Link());
  while (!NetMapHasNoItems(child.RxTokens)) AbortReceive(*NetMapDropFirst(child.RxTokens).ItemKey);
  Ignore(DpcLibDispatch());
  if (!NetMapHasNoItems(child.TxTokens) || !NetMapHasNoItems(child.RxTokens)) return Error(EFI_DEVICE_ERROR);
  return {};
}

void Ip4TxTokenAge(Ip4Children& children) {
  for (const Shared<Child>& child : children.list_) {
    for (auto& transmit : child->TxTokens) transmit.ItemValue->IsGivenUp |= CountDown(transmit.ItemValue->Life);
  }
  CancelGivenUpFrames(children.host_.Link());
}

}  // namespace netquad

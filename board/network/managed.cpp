#include "board/network/managed.h"

#include <optional>
#include <set>

#include "board/network/deferred.h"

namespace board {
namespace {

using Token = EFI_MANAGED_NETWORK_COMPLETION_TOKEN;

// For a child that doesn't read; the oldest frames are dropped.
constexpr size_t kMostQueuedFrames = 256;
// Puts the payload of a lent frame on a boundary of 8 bytes.
constexpr size_t kLeadingPad = 2;

// Joins the fragments in `room`, and tells their length.
Result<size_t> Gather(const EFI_MANAGED_NETWORK_TRANSMIT_DATA& data, MutableByteSpan room) {
  size_t length = 0;
  for (const EFI_FRAGMENT_DATA& fragment : std::span(&data.FragmentTable[0], data.FragmentCount)) {
    if (!fragment.FragmentBuffer || fragment.FragmentLength > room.size() - length) return Error(EFI_INVALID_PARAMETER);
    std::ranges::copy(BytesAt(fragment.FragmentBuffer, fragment.FragmentLength), room.subspan(length).begin());
    length += fragment.FragmentLength;
  }
  if (length == 0 || length != size_t{data.HeaderLength} + data.DataLength) return Error(EFI_INVALID_PARAMETER);
  return length;
}

}  // namespace

EFI_MANAGED_NETWORK_RECEIVE_DATA* FrameLoans::Lend(const EthernetHeader& header, ByteSpan payload, const Mac& station) {
  Loan& loan = loans_.emplace_front();
  loan.loans = &loans_;
  loan.place = loans_.begin();
  loan.recycle = *Event::Calling<&Loan::Recycle>(loan, TPL_NOTIFY);
  loan.bytes.resize(kLeadingPad + sizeof(header) + payload.size());
  const MutableByteSpan frame = std::span(loan.bytes).subspan(kLeadingPad);
  WriteAt(frame, 0, header);
  std::ranges::copy(payload, frame.subspan(sizeof(header)).begin());
  const bool is_broadcast = header.destination == kBroadcastMac;
  loan.data = {.RecycleEvent = loan.recycle.Get(),
               .PacketLength = static_cast<UINT32>(frame.size()),
               .HeaderLength = sizeof(header),
               .AddressLength = sizeof(Mac),
               .DataLength = static_cast<UINT32>(payload.size()),
               .BroadcastFlag = is_broadcast,
               .MulticastFlag = header.destination.IsGroup() && !is_broadcast,
               .PromiscuousFlag = !header.destination.IsGroup() && header.destination != station,
               .ProtocolType = header.type,
               .DestinationAddress = frame.data(),
               .SourceAddress = frame.data() + sizeof(Mac),
               .MediaHeader = frame.data(),
               .PacketData = frame.data() + sizeof(header)};
  return &loan.data;
}

class ManagedNetwork::User final : public Child {
 public:
  explicit User(ManagedNetwork& network)
      : network_(network),
        protocol_{{.GetModeData = Member<&User::GetModeData>::Call,
                   .Configure = Member<&User::Configure>::Call,
                   .McastIpToMac = Member<&User::McastIpToMac>::Call,
                   .Groups = Member<&User::Groups>::Call,
                   .Transmit = Member<&User::Transmit>::Call,
                   .Receive = Member<&User::Receive>::Call,
                   .Cancel = Member<&User::Cancel>::Call,
                   .Poll = Member<&User::Poll>::Call},
                  this} {}

  void* protocol() override { return protocol_.get(); }

  void Reset() override {
    config_.reset();
    groups_.clear();
    DropFramesBeyond(0);
    Abort(nullptr);
  }

  void Offer(const EthernetHeader& header, ByteSpan payload) {
    if (!Wants(header)) return;
    frames_.push_back(network_.link_.loans().Lend(header, payload, network_.Station()));
    DropFramesBeyond(kMostQueuedFrames);
    CompleteReceive();
  }

 private:
  bool Wants(const EthernetHeader& header) const {
    if (!config_ || (config_->ProtocolTypeFilter != 0 && config_->ProtocolTypeFilter != header.type)) return false;
    if (config_->EnablePromiscuousReceive) return true;
    if (header.destination == kBroadcastMac) return config_->EnableBroadcastReceive;
    if (header.destination.IsGroup()) return config_->EnableMulticastReceive && groups_.contains(header.destination);
    return config_->EnableUnicastReceive && header.destination == network_.Station();
  }

  void DropFramesBeyond(size_t count) {
    for (; frames_.size() > count; frames_.pop_front()) gBS->SignalEvent(frames_.front()->RecycleEvent);
  }

  void CompleteReceive() {
    if (tokens_.empty() || frames_.empty()) return;
    Token* token = tokens_.front();
    token->Status = EFI_SUCCESS;
    token->Packet.RxData = frames_.front();
    tokens_.pop_front();
    frames_.pop_front();
    SignalAndDispatch(token->Event);
  }

  // Null stands for all tokens. Tells whether there was any.
  bool Abort(Token* only) {
    std::vector<Token*> aborted;
    std::erase_if(tokens_, [&](Token* token) { return (!only || token == only) && aborted.emplace_back(token); });
    for (Token* token : aborted) {
      token->Status = EFI_ABORTED;
      token->Packet.RxData = nullptr;
      gBS->SignalEvent(token->Event);
    }
    SignalAndDispatch(nullptr);
    return !aborted.empty();
  }

  Result<void> CheckStarted() const { return config_ ? EFI_SUCCESS : EFI_NOT_STARTED; }

  Result<void> GetModeData(EFI_MANAGED_NETWORK_CONFIG_DATA* config, EFI_SIMPLE_NETWORK_MODE* mode) {
    if (config != nullptr) *config = config_.value_or(EFI_MANAGED_NETWORK_CONFIG_DATA{});
    if (mode != nullptr) {
      auto* card = network_.link_.card();
      UINT32 interrupts = 0;
      card->GetStatus(card, &interrupts, nullptr);  // Brings MediaPresent up to date.
      *mode = *card->Mode;
    }
    return CheckStarted();
  }

  Result<void> Configure(const EFI_MANAGED_NETWORK_CONFIG_DATA* config) {
    if (config != nullptr && config->EnableReceiveTimestamps) return Error(EFI_UNSUPPORTED);
    const RaisedTpl raised(TPL_CALLBACK);
    if (config == nullptr) {
      Reset();
    } else {
      config_ = *config;
    }
    return {};
  }

  Result<void> McastIpToMac(BOOLEAN ipv6, const EFI_IP_ADDRESS* ip, EFI_MAC_ADDRESS* mac) {
    TRY(CheckStarted());
    auto* card = network_.link_.card();
    return card->MCastIpToMac(card, ipv6, ip, mac);
  }

  Result<void> Groups(BOOLEAN join, const EFI_MAC_ADDRESS* group) {
    TRY(CheckStarted());
    if (!config_->EnableMulticastReceive) return Error(EFI_INVALID_PARAMETER);
    if (group == nullptr && !join) {
      groups_.clear();
      return {};
    }
    if (group == nullptr || !Mac::From(*group).IsGroup()) return Error(EFI_INVALID_PARAMETER);
    if (join) return groups_.insert(Mac::From(*group)).second ? EFI_SUCCESS : EFI_ALREADY_STARTED;
    return groups_.erase(Mac::From(*group)) != 0 ? EFI_SUCCESS : EFI_NOT_FOUND;
  }

  Result<void> Transmit(Token* token) {
    if (token == nullptr || token->Event == nullptr || !token->Packet.TxData) return Error(EFI_INVALID_PARAMETER);
    TRY(CheckStarted());
    const RaisedTpl raised(TPL_CALLBACK);
    TRY(network_.Send(*token->Packet.TxData));
    token->Status = EFI_SUCCESS;
    SignalAndDispatch(token->Event);
    return {};
  }

  Result<void> Receive(Token* token) {
    if (token == nullptr || token->Event == nullptr) return Error(EFI_INVALID_PARAMETER);
    TRY(CheckStarted());
    const RaisedTpl raised(TPL_CALLBACK);
    if (std::ranges::count(tokens_, token->Event, &Token::Event) != 0) return Error(EFI_ACCESS_DENIED);
    tokens_.push_back(token);
    CompleteReceive();
    return {};
  }

  // Transmissions complete at once, so only receptions can be cancelled.
  Result<void> Cancel(Token* token) {
    TRY(CheckStarted());
    const RaisedTpl raised(TPL_CALLBACK);
    const bool aborted = Abort(token);
    return aborted || token == nullptr ? EFI_SUCCESS : EFI_NOT_FOUND;
  }

  Result<void> Poll() {
    TRY(CheckStarted());
    const RaisedTpl raised(TPL_CALLBACK);
    const bool received = network_.link_.Drain();
    SignalAndDispatch(nullptr);
    return received ? EFI_SUCCESS : EFI_NOT_READY;
  }

  ManagedNetwork& network_;
  Served<EFI_MANAGED_NETWORK_PROTOCOL, User> protocol_;
  std::optional<EFI_MANAGED_NETWORK_CONFIG_DATA> config_;
  std::set<Mac> groups_;
  std::deque<Token*> tokens_;
  std::deque<EFI_MANAGED_NETWORK_RECEIVE_DATA*> frames_;
};

ManagedNetwork::ManagedNetwork(Site site, Link& link)
    : ServiceBinding(site, EFI_MANAGED_NETWORK_SERVICE_BINDING_PROTOCOL_GUID, EFI_MANAGED_NETWORK_PROTOCOL_GUID),
      link_(link) {}

Result<void> ManagedNetwork::Start() { return Publish({link_.card_handle(), &EFI_SIMPLE_NETWORK_PROTOCOL_GUID}); }

std::shared_ptr<Child> ManagedNetwork::MakeChild() { return std::make_shared<User>(*this); }

void ManagedNetwork::Deliver(const EthernetHeader& header, ByteSpan payload) {
  for (const auto& user : Children<User>()) user->Offer(header, payload);
}

Result<void> ManagedNetwork::Send(const EFI_MANAGED_NETWORK_TRANSMIT_DATA& data) {
  // Without a destination the fragments begin with the header.
  if (data.HeaderLength != (data.DestinationAddress ? 0 : sizeof(EthernetHeader))) return Error(EFI_INVALID_PARAMETER);
  std::array<UINT8, kLargestFrame> buffer;
  MutableByteSpan frame = std::span(buffer).subspan(sizeof(VlanTag));
  const size_t start = sizeof(EthernetHeader) - data.HeaderLength;
  frame = frame.first(start + TRY(Gather(data, frame.subspan(start))));
  if (data.DestinationAddress != nullptr) {
    const Mac source = data.SourceAddress ? Mac::From(*data.SourceAddress) : Station();
    WriteAt(frame, 0, EthernetHeader{Mac::From(*data.DestinationAddress), source, data.ProtocolType});
  }
  if (tag_ != 0) {
    const auto header = *ReadAt<EthernetHeader>(frame);
    frame = std::span(buffer).first(frame.size() + sizeof(VlanTag));
    WriteAt(frame, 0, EthernetHeader{header.destination, header.source, kVlanType});
    WriteAt(frame, sizeof(header), VlanTag{tag_, header.type});
  }

  auto* card = link_.card();
  if (!card->Mode->MediaPresent) return Error(EFI_NO_MEDIA);
  TRY(card->Transmit(card, 0, frame.size(), frame.data(), nullptr, nullptr, nullptr));
  void* recycled = nullptr;  // The board's cards are done with a buffer at once.
  return card->GetStatus(card, nullptr, &recycled);
}

}  // namespace board

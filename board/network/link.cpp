#include "board/network/link.h"

#include <ranges>

#include "board/core/device.h"
#include "board/devices/network/card.h"
#include "lib/device_path/device_path.h"
#include "lib/net/interface.h"
#include "lib/services/variable.h"
#include "uefi/vlan_config.h"

namespace board {
namespace {

constexpr UINT16 kHighestVlanId = 4094;
constexpr UINT8 kHighestPriority = 7;
constexpr UINT16 kVlanIdMask = 0x0FFF;
constexpr int kPriorityShift = 13;
// So that a flood leaves time for other work.
constexpr int kMostFramesPerDrain = 64;

// By VLAN id. The id 0 only gives the card's own traffic a priority.
using Priorities = std::map<UINT16, UINT8>;

UINT16 TagOf(UINT16 id, UINT8 priority) { return static_cast<UINT16>(priority << kPriorityShift | id); }

// The variable is named after the card's address, and holds the control field of each VLAN's tag.
Priorities LoadVlans(EFI_HANDLE card) {
  const String name = NetMacStringOf(card).ValueOr({});
  const Bytes stored = ReadVariable(name.CStr(), EFI_VLAN_CONFIG_PROTOCOL_GUID).ValueOr({});
  Priorities vlans;
  ByteReader reader(stored.Span());
  while (const Result<UINT16> tag = reader.Read<UINT16>()) {
    const UINT16 id = *tag & kVlanIdMask;
    if (id <= kHighestVlanId) vlans[id] = static_cast<UINT8>(*tag >> kPriorityShift);
  }
  return vlans;
}

Result<void> StoreVlans(EFI_HANDLE card, const Priorities& vlans) {
  std::vector<UINT16> tags;
  for (const auto [id, priority] : vlans) tags.push_back(TagOf(id, priority));
  const String name = TRY(NetMacStringOf(card));
  const Result<void> stored =
      WriteVariable(name.CStr(), EFI_VLAN_CONFIG_PROTOCOL_GUID, kStoredBootVariable, BytesOf(tags));
  return stored.Status() == EFI_NOT_FOUND ? Result<void>() : stored;
}

}  // namespace

class LinkDriver::Port final : public Link, public std::enable_shared_from_this<Port> {
 public:
  Port(Site site, FrameLoans& loans)
      : site_(site),
        loans_(loans),
        config_{{Member<&Port::Set>::Call, Member<&Port::Find>::Call, Member<&Port::Remove>::Call}, this} {}
  virtual ~Port() = default;

  Result<void> Start() {
    card_ = TRY(OpenProtocol<EFI_SIMPLE_NETWORK_PROTOCOL>(site_.controller, site_.agent, site_.controller,
                                                          EFI_OPEN_PROTOCOL_BY_DRIVER));
    card_->Start(card());
    TRY(card_->Initialize(card(), 0, 0));
    // Each child has filters of its own, so the card's are left open.
    TRY(card_->ReceiveFilters(card(), card_->Mode->ReceiveFilterMask, 0, true, 0, nullptr));
    interrupt_ = TRY(Event::Calling<&Port::Drain>(*this, TPL_CALLBACK, 0, &kFrameWaitingGroup));
    vlans_ = LoadVlans(site_.controller);
    installed_config_ = TRY(InstallProtocol(site_.controller, *config_.get()));
    return OpenSegments();
  }

  bool IsComplete() const {
    return segments_.contains(0) &&
           std::ranges::all_of(vlans_, [&](auto vlan) { return segments_.contains(vlan.first); });
  }

  // Brings the services into line with the configuration.
  Result<void> OpenSegments() {
    TRY(OpenSegment(0));
    for (const auto [id, priority] : vlans_) TRY(OpenSegment(id));
    for (const auto& [id, segment] : segments_)
      segment.network->SetTag(vlans_.contains(id) ? TagOf(id, vlans_[id]) : 0);
    return {};
  }

  // A child is a VLAN's handle, or a child of any of the managed networks.
  Result<void> StopChild(EFI_HANDLE child) {
    for (const auto& [id, segment] : segments_) {
      if (segment.installed_path.Handle() == child) return CloseSegment(id);
      if (segment.network->HasChild(child)) return segment.network->DestroyChild(child);
    }
    return {};
  }

  Result<void> Stop() {
    while (!segments_.empty()) TRY(CloseSegment(segments_.rbegin()->first));
    TRY(installed_config_.Uninstall());
    card_->Shutdown(card());
    return card_->Stop(card());
  }

  EFI_HANDLE card_handle() const override { return site_.controller; }
  EFI_SIMPLE_NETWORK_PROTOCOL* card() const override { return card_.Get(); }
  FrameLoans& loans() override { return loans_; }

  bool Drain() override {
    const auto self = shared_from_this();
    std::array<UINT8, kLargestFrame> frame;
    for (int count = 0; count < kMostFramesPerDrain; ++count) {
      UINTN size = frame.size();
      if (EFI_ERROR(card_->Receive(card(), nullptr, &size, frame.data(), nullptr, nullptr, nullptr))) return count != 0;
      Ignore(Sort(std::span(frame).first(size)));
    }
    return true;
  }

 private:
  // The untagged segment lies on the card's own handle, and has only the network.
  struct Segment {
    PathBytes path;
    InstalledProtocol installed_path;
    ProtocolUse parenthood;
    std::shared_ptr<ManagedNetwork> network;
  };

  Result<void> Sort(ByteSpan frame) {
    ByteReader reader(frame);
    auto header = TRY(reader.Read<EthernetHeader>());
    UINT16 id = 0;
    if (header.type == kVlanType) {
      const auto tag = TRY(reader.Read<VlanTag>());
      id = tag.control & kVlanIdMask;
      header.type = tag.type;
    }
    const auto segment = segments_.find(id);
    if (segment != segments_.end()) std::shared_ptr(segment->second.network)->Deliver(header, reader.Rest());
    return {};
  }

  Result<void> OpenSegment(UINT16 id) {
    if (segments_.contains(id)) return {};
    Segment segment;
    Site site = site_;
    if (id != 0) {
      const DevicePathView card_path = TRY(DevPathOfHandle(site_.controller));
      segment.path = PathBytes(card_path.bytes()).Then(MESSAGING_DEVICE_PATH, MSG_VLAN_DP, VLAN_DEVICE_PATH{{}, id});
      segment.installed_path = TRY(InstallProtocol(nullptr, *segment.path.get()));
      site.controller = segment.installed_path.Handle();
      segment.parenthood = TRY(ProtocolUse::Open(site_.controller, EFI_SIMPLE_NETWORK_PROTOCOL_GUID, site.agent,
                                                 site.controller, EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER));
    }
    segment.network = std::make_shared<ManagedNetwork>(site, *this);
    TRY(segment.network->Start());
    segments_.emplace(id, std::move(segment));
    return {};
  }

  Result<void> CloseSegment(UINT16 id) {
    const auto found = segments_.find(id);
    if (found == segments_.end()) return {};
    Segment& segment = found->second;
    if (id != 0) TRY(gBS->DisconnectController(segment.installed_path.Handle(), nullptr, nullptr));
    TRY(segment.network->Withdraw());
    segment.parenthood.Close();
    TRY(segment.installed_path.Uninstall());
    segments_.erase(found);
    return {};
  }

  Result<void> Reconfigure(Priorities vlans) {
    const Result<void> stored = StoreVlans(site_.controller, vlans);
    if (stored) vlans_ = std::move(vlans);
    TRY(OpenSegments());
    return stored;
  }

  Result<void> Set(UINT16 id, UINT8 priority) {
    if (id > kHighestVlanId || priority > kHighestPriority) return Error(EFI_INVALID_PARAMETER);
    Priorities vlans = vlans_;
    vlans[id] = priority;
    return Reconfigure(std::move(vlans));
  }

  Result<void> Find(const UINT16* only, UINT16* count, EFI_VLAN_FIND_DATA** entries) {
    if (count == nullptr || entries == nullptr || (only && *only > kHighestVlanId)) return Error(EFI_INVALID_PARAMETER);
    *count = 0;
    *entries = nullptr;
    std::vector<EFI_VLAN_FIND_DATA> found;
    for (const auto [id, priority] : vlans_) {
      if (only == nullptr || *only == id) found.push_back({id, priority});
    }
    if (found.empty()) return Error(EFI_NOT_FOUND);
    *entries = static_cast<EFI_VLAN_FIND_DATA*>(AllocateForCaller(BytesOf(found).size()));
    if (*entries == nullptr) return Error(EFI_OUT_OF_RESOURCES);
    std::ranges::copy(found, *entries);
    *count = static_cast<UINT16>(found.size());
    return {};
  }

  Result<void> Remove(UINT16 id) {
    if (id > kHighestVlanId) return Error(EFI_INVALID_PARAMETER);
    Priorities vlans = vlans_;
    if (vlans.erase(id) == 0) return Error(EFI_NOT_FOUND);
    if (id != 0) TRY(CloseSegment(id));
    return Reconfigure(std::move(vlans));
  }

  Site site_;
  FrameLoans& loans_;
  Opened<EFI_SIMPLE_NETWORK_PROTOCOL> card_;
  Event interrupt_;
  Priorities vlans_;
  Served<EFI_VLAN_CONFIG_PROTOCOL, Port> config_;
  InstalledProtocol installed_config_;
  std::map<UINT16, Segment> segments_;
};

// A card that is already ours may have lost a VLAN's handle to a disconnection.
Result<void> LinkDriver::Supported(EFI_HANDLE controller, const EFI_DEVICE_PATH_PROTOCOL* /*remaining*/) {
  if (const auto port = ports_.find(controller); port != ports_.end()) {
    return port->second->IsComplete() ? EFI_ALREADY_STARTED : EFI_SUCCESS;
  }
  return OpenProtocol<EFI_SIMPLE_NETWORK_PROTOCOL>(controller, agent(), controller, EFI_OPEN_PROTOCOL_BY_DRIVER)
      .Status();
}

Result<void> LinkDriver::Start(EFI_HANDLE controller, const EFI_DEVICE_PATH_PROTOCOL* /*remaining*/) {
  const RaisedTpl raised(TPL_CALLBACK);
  if (ports_.contains(controller)) return ports_[controller]->OpenSegments();
  const auto port = std::make_shared<Port>(Site{controller, agent()}, loans_);
  TRY(port->Start());
  ports_[controller] = port;
  return {};
}

Result<void> LinkDriver::Stop(EFI_HANDLE controller, UINTN child_count, const EFI_HANDLE* children) {
  if (!ports_.contains(controller)) return Error(EFI_DEVICE_ERROR);
  const auto port = ports_[controller];
  for (EFI_HANDLE child : std::span(children, child_count) | std::views::reverse) TRY(port->StopChild(child));
  if (child_count != 0) return {};
  TRY(port->Stop());
  ports_.erase(controller);
  return {};
}

}  // namespace board

/*
 * Finds the MAC addresses of IPv4 hosts on Ethernet for its callers, and answers other hosts that
 * ask for ours. Arp owns the cache, the running searches and the list of waiters, which its
 * Station children share; a Station holds one address of ours and turns protocol calls into
 * Lookup, Resolve and Release. A request that the cache can't answer leaves a waiter and a search.
 * Both end in Conclude, which is reached from OnFrame when the host is heard, or from OnTimer when
 * the tries are used up.
 */
#include "board/network/arp.h"

#include <cstdio>
#include <optional>
#include <set>

#include "board/core/decline.h"
#include "board/core/report.h"
#include "board/devices/network/ethernet.h"
#include "board/network/deferred.h"
#include "lib/base/bytes.h"
#include "lib/net/address.h"
#include "uefi/arp.h"
#include "uefi/managed_network.h"

namespace board {
namespace {

using namespace std::chrono_literals;

constexpr int kTries = 3;
constexpr Duration kTryTime = 1s;
constexpr Duration kEntryLife = 400s;
constexpr size_t kMostEntries = 1024;

constexpr UINT16 kRequest = 1;
constexpr UINT16 kReply = 2;

// The packet as it goes over the wire. The defaults fill the part that is the same for IPv4 on
// Ethernet, so a sender sets just the operation and the addresses.
struct ArpPacket {
  bool IsIp4OnEthernet() const {
    return hardware == kEthernetHardware && protocol == kIp4Type && mac_size == sizeof(Mac) &&
           ip_size == sizeof(EFI_IPv4_ADDRESS);
  }

  BigEndian<UINT16> hardware = kEthernetHardware;
  BigEndian<UINT16> protocol = kIp4Type;
  UINT8 mac_size = sizeof(Mac);
  UINT8 ip_size = sizeof(EFI_IPv4_ADDRESS);
  BigEndian<UINT16> operation;
  Mac sender_mac;
  EFI_IPv4_ADDRESS sender_ip;
  Mac target_mac;
  EFI_IPv4_ADDRESS target_ip;
};
// Padding would shift the fields on the wire: 8 bytes come first, then two pairs of a 6-byte MAC
// and a 4-byte IP address.
static_assert(sizeof(ArpPacket) == 28);

Ip4Address AddressAt(const void* bytes) { return *static_cast<const EFI_IPv4_ADDRESS*>(bytes); }

class Station;

class Arp final : public ServiceBinding {
 public:
  // A caller who waits for an address. Failure is told by a MAC of zeros.
  struct Waiter {
    // Tells whose request it is. It is compared with other pointers, but not followed.
    const Station* station;
    Ip4Address target;
    EFI_EVENT event;
    // Points to the caller's memory, which has to stay valid until the event is signalled or the
    // request is cancelled.
    Mac* mac;
  };

  explicit Arp(Site site) : ServiceBinding(site, EFI_ARP_SERVICE_BINDING_PROTOCOL_GUID, EFI_ARP_PROTOCOL_GUID) {}
  // Members are destroyed in reverse order, so `mnp_` goes first, while its receive token still
  // names the event of `on_frame_`. The task is therefore retired before that begins.
  ~Arp() override { on_frame_.Retire(); }

  Result<void> Start() override {
    constexpr EFI_MANAGED_NETWORK_CONFIG_DATA kConfig = {
        .ProtocolTypeFilter = kArpType, .EnableUnicastReceive = true, .EnableBroadcastReceive = true};
    TRY(mnp_.Open(site()));
    TRY(mnp_->Configure(mnp_.Get(), &kConfig));
    EFI_SIMPLE_NETWORK_MODE mode{};
    TRY(mnp_->GetModeData(mnp_.Get(), nullptr, &mode));
    mac_ = Mac::From(mode.CurrentAddress);
    TRY(mnp_->Receive(mnp_.Get(), &reception_));
    // Published last, so that no caller arrives before the MAC address is known and reception has
    // begun.
    return Publish({mnp_.Handle(), &EFI_MANAGED_NETWORK_PROTOCOL_GUID});
  }

  std::optional<Mac> Lookup(Ip4Address target) const {
    if (target == kIp4Broadcast) return kBroadcastMac;
    const auto entry = cache_.find(target.Value());
    // An expired entry counts as unknown but stays in the map, where the next packet from its host
    // renews it.
    if (entry == cache_.end() || entry->second.expiry <= Now()) return std::nullopt;
    return entry->second.mac;
  }

  // Joins the search for the target, or begins it.
  void Resolve(Ip4Address source, const Waiter& waiter) {
    // Without an event there is nobody to tell, but the search still runs and its result goes into
    // the cache.
    if (waiter.event != nullptr) waiters_.push_back(waiter);
    // A search that is already running keeps its deadline and its tries, and no further request is
    // sent. A new one starts with one try fewer, because the first request goes out below.
    if (!searches_.try_emplace(waiter.target.Value(), source, kTries - 1, Now() + kTryTime).second) return;
    ArmTimer();
    Ask(source, waiter.target);
  }

  // Tells whether any waiter was chosen.
  bool Release(const std::function<bool(const Waiter&)>& is_chosen, const Mac& answer = {}) {
    std::vector<Waiter> chosen;
    // Resolve stores no waiter without an event, so the event of the copy counts as true, and a
    // chosen waiter is copied and erased in one step.
    std::erase_if(waiters_,
                  [&](const Waiter& waiter) { return is_chosen(waiter) && chosen.emplace_back(waiter).event; });
    // The waiters have left the list by now, so a handler that makes or cancels requests doesn't
    // disturb this loop. The address is written before the signal, so that the handler finds it.
    for (const Waiter& waiter : chosen) {
      *waiter.mac = answer;
      gBS->SignalEvent(waiter.event);
    }
    SignalAndDispatch(nullptr);
    return !chosen.empty();
  }

 private:
  struct Entry {
    Mac mac;
    Duration expiry;
  };
  struct Search {
    // Repeated requests keep the address of the station that began the search, even if others have
    // joined it.
    Ip4Address source;
    int tries_left;
    Duration deadline;
  };

  std::shared_ptr<Child> MakeChild() override;
  bool IsOurs(Ip4Address address) const;

  // A packet that can't be sent is as good as lost.
  void Send(const Mac& destination, ArpPacket packet) {
    EFI_MAC_ADDRESS padded = destination.Padded();
    EFI_MANAGED_NETWORK_TRANSMIT_DATA data = {.DestinationAddress = &padded,
                                              .ProtocolType = kArpType,
                                              .DataLength = sizeof(packet),
                                              .FragmentCount = 1,
                                              .FragmentTable = {{sizeof(packet), &packet}}};
    EFI_MANAGED_NETWORK_COMPLETION_TOKEN token = {.Event = sent_.Get(), .Packet = {.TxData = &data}};
    mnp_->Transmit(mnp_.Get(), &token);
  }

  void Ask(Ip4Address source, Ip4Address target) {
    Send(kBroadcastMac, {.operation = kRequest, .sender_mac = mac_, .sender_ip = source, .target_ip = target});
  }

  void Conclude(Ip4Address target, const Mac& answer) {
    // The search goes first, so that a waiter who asks again when signalled starts a new one
    // instead of joining one that is over.
    searches_.erase(target.Value());
    Release([target](const Waiter& waiter) { return waiter.target == target; }, answer);
  }

  auto NextSearch() {
    // Gives the end of the map if there are no searches, which OnTimer tests for.
    return std::ranges::min_element(searches_, {}, [](const auto& search) { return search.second.deadline; });
  }

  void ArmTimer() {
    if (!searches_.empty()) on_timer_.RunAfter(NextSearch()->second.deadline - Now());
  }

  void OnTimer() {
    // Keeps the service alive to the end of the method, even if a signalled waiter lets go of the
    // last other reference.
    const auto self = shared_from_this();
    if (const auto next = NextSearch(); next != searches_.end() && next->second.deadline <= Now()) {
      // Copied, because Conclude erases the entry that `next` points to.
      const Ip4Address target(next->first);
      next->second.deadline = Now() + kTryTime;
      // A new search has 2 tries left after its first request. The timer sends another after one
      // second and after two, and finds none left after three, when the waiters get a MAC of
      // zeros.
      if (next->second.tries_left-- > 0) {
        Ask(next->second.source, target);
      } else {
        Conclude(target, {});
      }
    }
    ArmTimer();
  }

  void OnFrame() {
    // A token that ends in an error brings no frame, and is not queued again.
    if (reception_.Status != EFI_SUCCESS) return;
    const auto self = shared_from_this();
    const EFI_MANAGED_NETWORK_RECEIVE_DATA& frame = *reception_.Packet.RxData;
    // The packet is a copy, because the frame's buffer goes back to its owner with the recycle
    // event below.
    const Result<ArpPacket> packet = ReadAt<ArpPacket>(BytesAt(frame.PacketData, frame.DataLength));
    gBS->SignalEvent(frame.RecycleEvent);
    // A group address can't be the source of a frame, and in the cache it would turn traffic for
    // one host into multicast.
    if (packet && packet->IsIp4OnEthernet() && !packet->sender_mac.IsGroup()) Handle(*packet);
    mnp_->Receive(mnp_.Get(), &reception_);
  }

  // Another host that claims one of our addresses is in conflict with us (RFC 5227): its claim is not believed.
  bool IsConflict(const ArpPacket& packet) const { return IsOurs(packet.sender_ip) && !(packet.sender_mac == mac_); }

  // Once for each address.
  void TellConflict(const ArpPacket& packet) {
    const EFI_IPv4_ADDRESS& ip = packet.sender_ip;
    if (!told_conflicts_.insert(Ip4Address(ip).Value()).second) return;
    const auto& mac = packet.sender_mac.bytes;
    // The longest line has 68 characters, with 17 for the MAC and 15 for the IP address, so it
    // fits.
    char line[96];
    std::snprintf(line, sizeof(line), "board: ARP: %02x:%02x:%02x:%02x:%02x:%02x claims %u.%u.%u.%u, which is ours\n",
                  mac[0], mac[1], mac[2], mac[3], mac[4], mac[5], ip.Addr[0], ip.Addr[1], ip.Addr[2], ip.Addr[3]);
    WriteDebugLog(line);
  }

  void Handle(const ArpPacket& packet) {
    // Comes before the cache is touched, so that a false claim to our address is not stored.
    if (IsConflict(packet)) return TellConflict(packet);
    const Ip4Address sender = packet.sender_ip;
    const bool is_for_us = IsOurs(packet.target_ip);
    if (!sender.IsZero() && (is_for_us || cache_.contains(sender.Value()) || searches_.contains(sender.Value()))) {
      // This bounds the memory without a search for the oldest entry. Hosts that are still needed
      // are asked for again.
      if (cache_.size() == kMostEntries) cache_.clear();
      cache_[sender.Value()] = {packet.sender_mac, Now() + kEntryLife};
      Conclude(sender, packet.sender_mac);
    }
    if (!is_for_us || packet.operation != kRequest) return;
    Send(packet.sender_mac, {.operation = kReply,
                             .sender_mac = mac_,
                             .sender_ip = packet.target_ip,
                             .target_mac = packet.sender_mac,
                             .target_ip = sender});
  }

  Mac mac_{};
  std::map<UINT32, Entry> cache_;
  std::map<UINT32, Search> searches_;
  std::set<UINT32> told_conflicts_;
  std::vector<Waiter> waiters_;
  Event sent_ = *Event::Create();
  Task on_timer_{[this] { OnTimer(); }};
  Task on_frame_{[this] { OnFrame(); }};
  // Uses the event of `on_frame_`, which must therefore be declared before it.
  EFI_MANAGED_NETWORK_COMPLETION_TOKEN reception_{.Event = on_frame_.event()};
  Client<EFI_MANAGED_NETWORK_PROTOCOL> mnp_;
};

// A child: one address that the service answers for. Several may have the same.
class Station final : public Child {
 public:
  explicit Station(Arp& arp)
      : arp_(arp),
        protocol_{{.Configure = Member<&Station::Configure>::Call,
                   .Request = Member<&Station::Request>::Call,
                   .Cancel = Member<&Station::Cancel>::Call},
                  this} {
    Decline(protocol_.Add, protocol_.Find, protocol_.Delete, protocol_.Flush);
  }

  void* protocol() override { return protocol_.get(); }
  bool Has(Ip4Address address) const { return address_ && *address_ == address; }

  void Reset() override {
    // The address is cleared before the waiters are told, so their handlers already find the
    // station without one. A station that had no address has no waiters to release.
    if (std::exchange(address_, {})) arp_.Release([this](const Arp::Waiter& waiter) { return waiter.station == this; });
  }

 private:
  EFI_STATUS Configure(const EFI_ARP_CONFIG_DATA* config) {
    const RaisedTpl raised(TPL_CALLBACK);
    if (config == nullptr) return Reset(), EFI_SUCCESS;
    if (config->SwAddressType != kIp4Type || config->SwAddressLength != sizeof(EFI_IPv4_ADDRESS) ||
        config->StationAddress == nullptr) {
      return EFI_INVALID_PARAMETER;
    }
    // An address can be changed only after a reset by a null configuration. Setting the same one
    // again is allowed.
    if (address_ && !Has(AddressAt(config->StationAddress))) return EFI_ACCESS_DENIED;
    address_ = AddressAt(config->StationAddress);
    return EFI_SUCCESS;
  }

  EFI_STATUS Request(const void* ip, EFI_EVENT resolved, void* answer) {
    if (answer == nullptr) return EFI_INVALID_PARAMETER;
    if (!address_) return EFI_NOT_STARTED;
    const RaisedTpl raised(TPL_CALLBACK);
    // No address means broadcast, which Lookup answers at once without a search.
    const Ip4Address target = ip == nullptr ? kIp4Broadcast : AddressAt(ip);
    const std::optional<Mac> known = arp_.Lookup(target);
    auto* mac = static_cast<Mac*>(answer);
    *mac = known.value_or(Mac{});
    if (known) {
      SignalAndDispatch(resolved);
    } else {
      arp_.Resolve(*address_, {this, target, resolved, mac});
    }
    // Not ready means that the answer follows with the event. A caller who gave none can ask again
    // later and find the address in the cache.
    return known ? EFI_SUCCESS : EFI_NOT_READY;
  }

  EFI_STATUS Cancel(const void* ip, EFI_EVENT resolved) {
    // Two nulls cancel all requests of this station, and two values cancel the matching ones; one
    // without the other is refused.
    if ((ip == nullptr) != (resolved == nullptr)) return EFI_INVALID_PARAMETER;
    if (!address_) return EFI_NOT_STARTED;
    const RaisedTpl raised(TPL_CALLBACK);
    const auto is_meant = [&](const Arp::Waiter& waiter) {
      return waiter.station == this && (ip == nullptr || (waiter.target == AddressAt(ip) && waiter.event == resolved));
    };
    // The cancelled waiters are signalled with a MAC of zeros. The search itself goes on, as
    // others may have joined it.
    return arp_.Release(is_meant) ? EFI_SUCCESS : EFI_NOT_FOUND;
  }

  Arp& arp_;
  Served<EFI_ARP_PROTOCOL, Station> protocol_;
  std::optional<Ip4Address> address_;
};

std::shared_ptr<Child> Arp::MakeChild() { return std::make_shared<Station>(*this); }

bool Arp::IsOurs(Ip4Address address) const {
  // The address of any station counts, so a single reply serves several stations that share one.
  return std::ranges::any_of(Children<Station>(), [address](const auto& station) { return station->Has(address); });
}

}  // namespace

constexpr Layer kArpLayer = LayerOf<Arp, EFI_MANAGED_NETWORK_PROTOCOL>(u"ARP Driver");

}  // namespace board

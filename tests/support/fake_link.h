// A network controller whose MNP, ARP and DHCP services are in the test's hands. Unlike the board's own they can keep a
// frame or a request pending, and fail.
#pragma once

#include <algorithm>
#include <deque>
#include <list>
#include <map>
#include <set>
#include <vector>

#include "board/network/deferred.h"
#include "lib/base/served.h"
#include "lib/device_path/device_path.h"
#include "lib/net/address.h"
#include "lib/net/packet.h"
#include "lib/services/protocol.h"
#include "uefi/arp.h"
#include "uefi/dhcp4.h"
#include "uefi/driver_model.h"
#include "uefi/managed_network.h"

using Octets = std::vector<UINT8>;

// Its children all have the one protocol.
template <typename Protocol>
class FakeService {
 public:
  explicit FakeService(Protocol& protocol) : protocol_(protocol) {}

  // Puts the service binding on the controller, where users look for it to create their children.
  void Install(EFI_HANDLE controller) {
    installed_ = *InstallProtocol(controller, binding_, Protocol::kServiceBindingGuid);
  }

  // Children created and not yet destroyed, so a test can tell whether its subject gave them all
  // back.
  std::set<EFI_HANDLE> children;

 private:
  // A null handle gets a new one; otherwise the protocol is added to the handle given. Release
  // leaves it installed after this call, and Destroy takes it off.
  Result<void> Create(EFI_HANDLE* child) {
    *child = TRY(InstallProtocol(*child, protocol_)).Release();
    children.insert(*child);
    return {};
  }
  Result<void> Destroy(EFI_HANDLE child) {
    // A handle that isn't a child, or was already destroyed, is passed over with success.
    if (children.erase(child) == 0) return {};
    return gBS->UninstallProtocolInterface(child, &Protocol::kGuid, &protocol_);
  }

  Protocol& protocol_;
  // The table carries this, through which the static Call functions reach the object, so a fake
  // must stay at its address.
  Served<EFI_SERVICE_BINDING_PROTOCOL, FakeService> binding_{
      {Member<&FakeService::Create>::Call, Member<&FakeService::Destroy>::Call}, this};
  InstalledProtocol installed_;
};

// A received frame goes from Queue into loans_ and queue_, then by Poll to the waiting token, and
// leaves loans_ when the receiver signals its recycle event. A transmitted frame is copied to
// sent, while its token waits in held until it is completed or cancelled.
class FakeMnp {
 public:
  using Token = EFI_MANAGED_NETWORK_COMPLETION_TOKEN;
  struct Frame {
    EFI_MAC_ADDRESS destination;
    Octets bytes;
    // Where its last fragment lay.
    const void* tail;
  };

  // Gives where the frame lies until it is recycled.
  const UINT8* Queue(Octets bytes) {
    // The event, the data and queue_ all point into this list node, which keeps its address as
    // others come and go. A frame may be recycled only once Poll has taken it off queue_, or a
    // dangling pointer would stay there.
    Loan& loan = loans_.emplace_front(this, std::move(bytes));
    loan.place = loans_.begin();
    loan.recycle = *Event::Calling<&Loan::Recycle>(loan, TPL_NOTIFY);
    loan.data = {.RecycleEvent = loan.recycle.Get(),
                 .DataLength = static_cast<UINT32>(loan.bytes.size()),
                 .PacketData = loan.bytes.data()};
    queue_.push_back(&loan.data);
    return loan.bytes.data();
  }
  // With no receive pending the frame stays queued for the next Receive, and frames queued before
  // it go first. The receiver may have recycled it by the time this returns, so the result is good
  // for comparing addresses, not for reading.
  const UINT8* Deliver(Octets bytes) {
    const UINT8* place = Queue(std::move(bytes));
    Poll();
    return place;
  }
  void CompleteTransmits() {
    // Notifications at TPL_CALLBACK wait until the level drops again, when the loop has completed
    // every held token.
    const RaisedTpl raised(TPL_CALLBACK);
    while (!held.empty()) Complete(held.front(), EFI_SUCCESS);
  }
  // Needs a pending receive, since Complete dereferences the token.
  void FailReceive() { Complete(receive, EFI_DEVICE_ERROR); }
  // Counts queued frames as well as delivered ones that await recycling.
  size_t LentFrames() const { return loans_.size(); }

  EFI_SIMPLE_NETWORK_MODE mode{.HwAddressSize = 6,
                               .MaxPacketSize = 1500,
                               .CurrentAddress = {{2, 0, 0, 0, 0, 0xAB}},
                               .BroadcastAddress = {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
                               .MediaPresent = true};
  EFI_MANAGED_NETWORK_CONFIG_DATA config{};
  std::vector<EFI_MAC_ADDRESS> groups;
  std::vector<Frame> sent;
  // Transmit refuses once it has accepted so many frames more.
  size_t accepts = SIZE_MAX;
  // When false, a transmit completes before Transmit returns. When true, its token waits for
  // CompleteTransmits or Cancel.
  bool holds_transmits = false;
  std::vector<Token*> held;
  Token* receive = nullptr;
  bool fails_receives = false;
  FakeService<EFI_MANAGED_NETWORK_PROTOCOL> service{protocol_};

 private:
  struct Loan {
    // Destroys this very loan with its bytes and its event, so nothing may touch it afterwards.
    void Recycle() { mnp->loans_.erase(place); }

    FakeMnp* mnp;
    Octets bytes;
    EFI_MANAGED_NETWORK_RECEIVE_DATA data{};
    Event recycle{};
    std::list<Loan>::iterator place{};
  };

  // The token is forgotten before its event is signalled, because the handler may at once post
  // another, and Receive asserts that none is pending. It is passed by value, so erasing it from
  // held doesn't disturb it.
  void Complete(Token* token, EFI_STATUS status) {
    if (token == receive) receive = nullptr;
    std::erase(held, token);
    token->Status = status;
    board::SignalAndDispatch(token->Event);
  }

  EFI_STATUS GetModeData(EFI_MANAGED_NETWORK_CONFIG_DATA* /*config*/, EFI_SIMPLE_NETWORK_MODE* snp_mode) {
    if (snp_mode != nullptr) *snp_mode = mode;
    return EFI_SUCCESS;
  }
  EFI_STATUS Configure(const EFI_MANAGED_NETWORK_CONFIG_DATA* wanted) {
    config = *wanted;
    return EFI_SUCCESS;
  }
  EFI_STATUS McastIpToMac(BOOLEAN /*ipv6*/, const EFI_IP_ADDRESS* ip, EFI_MAC_ADDRESS* mac) {
    *mac = {{1, 0, 0x5E, static_cast<UINT8>(ip->v4.Addr[1] & 0x7F), ip->v4.Addr[2], ip->v4.Addr[3]}};
    return EFI_SUCCESS;
  }
  EFI_STATUS Groups(BOOLEAN join, const EFI_MAC_ADDRESS* mac) {
    // Erasing first tells whether the address was joined, and a repeated join then puts it back,
    // so it is listed once.
    const bool was_joined = std::erase(groups, *mac) != 0;
    if (!join) return was_joined ? EFI_SUCCESS : EFI_NOT_FOUND;
    groups.push_back(*mac);
    return was_joined ? EFI_ALREADY_STARTED : EFI_SUCCESS;
  }
  EFI_STATUS Transmit(Token* token) {
    // Each accepted frame lowers the count: with accepts at 2, the third call fails and nothing is
    // recorded.
    if (accepts == 0) return EFI_NO_MEDIA;
    --accepts;
    Frame& frame = sent.emplace_back(*token->Packet.TxData->DestinationAddress);
    for (const EFI_FRAGMENT_DATA& fragment : FragmentsOf(*token->Packet.TxData)) {
      std::ranges::copy(BytesAt(fragment.FragmentBuffer, fragment.FragmentLength), std::back_inserter(frame.bytes));
      // Overwritten by each fragment, so the last one's address remains. A test can compare it to
      // see whether the payload was passed on without a copy.
      frame.tail = fragment.FragmentBuffer;
    }
    held.push_back(token);
    // The handler may send again and make sent reallocate, so frame must not be used from here on.
    if (!holds_transmits) Complete(token, EFI_SUCCESS);
    return EFI_SUCCESS;
  }
  EFI_STATUS Receive(Token* token) {
    ASSERT(receive == nullptr);
    receive = token;
    if (fails_receives) FailReceive();
    // Hands over a frame that was queued before anyone was receiving. Its status doesn't matter
    // here, as an empty queue just leaves the token pending.
    Poll();
    return EFI_SUCCESS;
  }
  EFI_STATUS Cancel(Token* token) {
    if (token != receive && !std::ranges::count(held, token)) return EFI_NOT_FOUND;
    // The event is signalled here too, with EFI_ABORTED as the token's status.
    Complete(token, EFI_ABORTED);
    return EFI_SUCCESS;
  }
  EFI_STATUS Poll() {
    if (receive == nullptr || queue_.empty()) return EFI_NOT_READY;
    receive->Packet.RxData = queue_.front();
    // Popped before completion, because the handler may call Receive, which polls again and must
    // find the next frame.
    queue_.pop_front();
    Complete(receive, EFI_SUCCESS);
    return EFI_SUCCESS;
  }

  template <auto Method>
  using M = Member<Method>;
  // The entries are positional and must keep the order of the protocol's members.
  Served<EFI_MANAGED_NETWORK_PROTOCOL, FakeMnp> protocol_{
      {M<&FakeMnp::GetModeData>::Call, M<&FakeMnp::Configure>::Call, M<&FakeMnp::McastIpToMac>::Call,
       M<&FakeMnp::Groups>::Call, M<&FakeMnp::Transmit>::Call, M<&FakeMnp::Receive>::Call, M<&FakeMnp::Cancel>::Call,
       M<&FakeMnp::Poll>::Call},
      this};
  std::list<Loan> loans_;
  std::deque<EFI_MANAGED_NETWORK_RECEIVE_DATA*> queue_;
};

class FakeArp {
 public:
  // Every host's hardware address holds its IP address.
  static EFI_MAC_ADDRESS MacOf(EFI_IPv4_ADDRESS ip) { return {{2, 0, ip.Addr[0], ip.Addr[1], ip.Addr[2], ip.Addr[3]}}; }

  // Ends requests that handlers add meanwhile, too. Each is copied and erased before its event is
  // signalled, as the handler may change the map. Unanswered ones leave the requester's address as
  // it was.
  void EndRequests(bool are_answered) {
    while (!requests.empty()) {
      const auto [event, request] = *requests.begin();
      requests.erase(event);
      if (are_answered) *request.mac = MacOf(request.ip);
      board::SignalAndDispatch(event);
    }
  }

  struct Pending {
    EFI_IPv4_ADDRESS ip;
    // The requester's buffer, which must last until the request ends.
    EFI_MAC_ADDRESS* mac;
  };
  bool knows_everybody = true;
  EFI_STATUS configure_status = EFI_SUCCESS;
  std::map<EFI_EVENT, Pending> requests;
  FakeService<EFI_ARP_PROTOCOL> service{protocol_};

 private:
  EFI_STATUS Configure(const EFI_ARP_CONFIG_DATA* /*config*/) { return configure_status; }
  EFI_STATUS Request(const void* address, EFI_EVENT event, void* mac) {
    const Pending request{*static_cast<const EFI_IPv4_ADDRESS*>(address), static_cast<EFI_MAC_ADDRESS*>(mac)};
    if (knows_everybody) *request.mac = MacOf(request.ip);
    // Kept even when the answer was given at once, and not signalled here. A second request with
    // the same event replaces the first.
    if (event != nullptr) requests[event] = request;
    return knows_everybody ? EFI_SUCCESS : EFI_NOT_READY;
  }
  EFI_STATUS Cancel(const void* /*address*/, EFI_EVENT event) {
    // Goes by the event alone. The address is ignored, and no hardware address is filled in.
    if (requests.erase(event) == 0) return EFI_NOT_FOUND;
    board::SignalAndDispatch(event);
    return EFI_SUCCESS;
  }

  Served<EFI_ARP_PROTOCOL, FakeArp> protocol_{{.Configure = Member<&FakeArp::Configure>::Call,
                                               .Request = Member<&FakeArp::Request>::Call,
                                               .Cancel = Member<&FakeArp::Cancel>::Call},
                                              this};
};

class FakeDhcp {
 public:
  // Ends the exchange with a lease of a /24 that names the DNS server 9.9.9.9.
  void Grant(Ip4Address address, Ip4Address router) {
    // The lease is in place before the signal, so that a handler asking for the mode data finds
    // it. Start must have supplied the event by then.
    mode_ = {
        .State = Dhcp4Bound, .ClientAddress = address, .RouterAddress = router, .SubnetMask = Ip4Address::Mask(24)};
    gBS->SignalEvent(completion);
  }

  EFI_STATUS start_status = EFI_SUCCESS;
  Octets requested_option;
  // Null unless an exchange is under way.
  EFI_EVENT completion = nullptr;
  FakeService<EFI_DHCP4_PROTOCOL> service{protocol_};

 private:
  EFI_STATUS GetModeData(EFI_DHCP4_MODE_DATA* mode) {
    *mode = mode_;
    return EFI_SUCCESS;
  }
  EFI_STATUS Configure(const EFI_DHCP4_CONFIG_DATA* config) {
    if (config == nullptr) return EFI_SUCCESS;
    // Keeps the first option whole: its code and length bytes, then the data. A length of 3 gives
    // 5 bytes. The list must hold at least one.
    const ByteSpan option = BytesAt(config->OptionList[0], 2 + config->OptionList[0]->Length);
    requested_option.assign(option.begin(), option.end());
    return EFI_SUCCESS;
  }
  EFI_STATUS Start(EFI_EVENT event) {
    // Recorded even when start_status is a failure.
    completion = event;
    return start_status;
  }
  EFI_STATUS Stop() {
    // Forgets the event without signalling it.
    completion = nullptr;
    mode_ = {};
    return EFI_SUCCESS;
  }
  EFI_STATUS Parse(EFI_DHCP4_PACKET* /*packet*/, UINT32* count, EFI_DHCP4_PACKET_OPTION** options) {
    // A first call with a count of 0 learns that there is one option, and a second call gets it.
    // The pointer leads into this object, so the caller must not free it.
    if (std::exchange(*count, 1) == 0) return EFI_BUFFER_TOO_SMALL;
    options[0] = reinterpret_cast<EFI_DHCP4_PACKET_OPTION*>(dns_option_);
    return EFI_SUCCESS;
  }

  EFI_DHCP4_MODE_DATA mode_{};
  UINT8 dns_option_[6] = {6, 4, 9, 9, 9, 9};
  Served<EFI_DHCP4_PROTOCOL, FakeDhcp> protocol_{{.GetModeData = Member<&FakeDhcp::GetModeData>::Call,
                                                  .Configure = Member<&FakeDhcp::Configure>::Call,
                                                  .Start = Member<&FakeDhcp::Start>::Call,
                                                  .Stop = Member<&FakeDhcp::Stop>::Call,
                                                  .Parse = Member<&FakeDhcp::Parse>::Call},
                                                 this};
};

// The DHCP service is the test's to install.
struct FakeLink {
  // The number sets links apart in both the hardware address and the device path: 3 gives
  // 02:00:00:00:03:AB. The path is the vendor node followed by the VLAN node, and its installation
  // creates the handle that the services then join.
  explicit FakeLink(UINT8 number = 0, UINT16 vlan = 0) {
    mnp.mode.CurrentAddress.Addr[4] = number;
    auto node = MakeNode<VLAN_DEVICE_PATH>(MESSAGING_DEVICE_PATH, MSG_VLAN_DP);
    node.VlanId = vlan;
    auto root = MakeNode<VENDOR_DEVICE_PATH>(HARDWARE_DEVICE_PATH, HW_VENDOR_DP);
    root.Guid = {.Data1 = number};
    path = *DevPathAppendNode(*DevPathAppendNode({}, root), node);
    installed_path = *InstalledProtocol::Install(nullptr, EFI_DEVICE_PATH_PROTOCOL_GUID, path.raw());
    mnp.service.Install(Handle());
    arp.service.Install(Handle());
  }

  EFI_HANDLE Handle() const { return installed_path.Handle(); }

  // Declared before its installation, which points into it and so must be destroyed first.
  DevicePath path;
  InstalledProtocol installed_path;
  FakeMnp mnp;
  FakeArp arp;
  FakeDhcp dhcp;
};

// Any frames on the wire of one of the board's cards, to its managed networks, its VLANs and ARP: what is delivered is
// what came, what is sent is a whole frame, and nothing is left behind.
//
// The input is a row of steps: a byte of flags, a byte of length, and a frame that long.
#include <cstdlib>
#include <deque>

#include "board/core/machine.h"
#include "board/core/variables.h"
#include "board/devices/network/card.h"
#include "board/network/deferred.h"
#include "board/network/stack.h"
#include "lib/net/interface.h"
#include "lib/net/service.h"
#include "lib/services/event.h"
#include "lib/services/protocol.h"
#include "tests/support/firmware.h"
#include "uefi/arp.h"
#include "uefi/managed_network.h"
#include "uefi/vlan_config.h"

namespace {

using board::EthernetHeader;
using board::Mac;

// Drives the board's network stack with frames and events chosen by the fuzzer, and aborts when a
// promise is broken. Each input restarts the firmware, builds a card on a FuzzedWire, connects the
// drivers and hands the steps to Play. Play queues one frame per step, polls, and lets three
// Listeners take and later recycle what is delivered. Once they are gone and the card is
// disconnected, the counts of pool blocks and events must be what they were before. These bits
// form the first byte of a step and combine freely.
enum Flag : UINT8 {
  kToCard = 1,    // The destination becomes the card's address.
  kTagged = 2,    // A VLAN tag follows the addresses, for VLAN 10 or 20 by the length.
  kLengthen = 4,  // 1,500 bytes more.
  kTick = 8,      // A second passes.
  kRecycle = 16,  // The users give back the frames that they hold.
  kReconfigure = 32,
  kFailAllocation = 64,
  kAsk = 128,  // ARP is asked for an address.
};

constexpr Mac kCard{{0x02, 0x56, 0x58, 0, 0, 1}};
constexpr UINT16 kVlans[] = {10, 20};

void Require(bool condition) {
  if (!condition) std::abort();
}

// The far end of the card's cable: Play fills incoming, and the card drains it from the front.
class FuzzedWire final : public board::Wire {
 public:
  void Send(ByteSpan frame) override { Require(frame.size() >= sizeof(EthernetHeader)); }
  size_t Receive(MutableByteSpan buffer) override {
    if (incoming.empty()) return 0;
    const std::vector<UINT8> frame = std::move(incoming.front());
    incoming.pop_front();
    std::copy_n(frame.begin(), std::min(frame.size(), buffer.size()), buffer.begin());
    // The whole size is returned even when only part fitted, so a caller can tell that the frame
    // was cut.
    return frame.size();
  }
  bool Await(board::Idle& /*idle*/) override { return false; }
  bool HasAnswer() const override { return !incoming.empty(); }

  std::deque<std::vector<UINT8>> incoming;
};

// A child of a managed network that keeps one reception pending and holds what it is given.
class Listener {
 public:
  // Configure has to come first, as groups and receptions need a configured instance. The group is
  // joined before the first reception is queued.
  Listener(EFI_HANDLE controller, const EFI_MANAGED_NETWORK_CONFIG_DATA& config)
      : mnp_(*Service<EFI_MANAGED_NETWORK_PROTOCOL>::Open(controller)) {
    Require(mnp_->Configure(mnp_.Get(), &config) == EFI_SUCCESS);
    if (config.EnableMulticastReceive) {
      EFI_MAC_ADDRESS group = {{0x01, 0x00, 0x5E, 0x01, 0x01, 0x01}};
      Require(mnp_->Groups(mnp_.Get(), true, &group) == EFI_SUCCESS);
    }
    Require(mnp_->Receive(mnp_.Get(), &token_) == EFI_SUCCESS);
  }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  // The pending reception is cancelled while its token and event still exist. Frames still held
  // are then given back, or they would count as leaks at the end.
  ~Listener() {
    mnp_->Cancel(mnp_.Get(), nullptr);
    Recycle();
  }

  void Poll() const { mnp_->Poll(mnp_.Get()); }

  // Takes what has come, and asks for more.
  void Collect() {
    if (!received_.Check()) return;
    Require(token_.Status == EFI_SUCCESS);
    const EFI_MANAGED_NETWORK_RECEIVE_DATA& data = *token_.Packet.RxData;
    // This holds for the VLAN's listener too, so a frame has to reach it with the tag already
    // taken out of its header.
    Require(data.HeaderLength == sizeof(EthernetHeader) && data.PacketLength == data.HeaderLength + data.DataLength);
    // The received data stays on loan until this event is signalled, so keeping the event is what
    // holds the frame.
    held_.push_back(data.RecycleEvent);
    token_.Packet.RxData = nullptr;
    Require(mnp_->Receive(mnp_.Get(), &token_) == EFI_SUCCESS);
  }

  void Recycle() {
    for (EFI_EVENT event : held_) gBS->SignalEvent(event);
    held_.clear();
  }

 private:
  Service<EFI_MANAGED_NETWORK_PROTOCOL> mnp_;
  // Must stay declared before token_, whose initializer takes this event.
  Event received_ = *Event::Create();
  EFI_MANAGED_NETWORK_COMPLETION_TOKEN token_{.Event = received_.Get()};
  std::vector<EFI_EVENT> held_;
};

EFI_HANDLE VlanHandle(UINT16 id) {
  for (EFI_HANDLE handle : *HandlesWith(EFI_MANAGED_NETWORK_SERVICE_BINDING_PROTOCOL_GUID)) {
    if (NetVlanIdOf(handle) == id) return handle;
  }
  std::abort();
}

// Builds the frame for one step. Input shorter than an Ethernet header is filled up with zeros:
// one byte with kTagged becomes a header and a tag for VLAN 20, as 1 % 2 selects the second id.
std::vector<UINT8> FrameOf(UINT8 flags, ByteSpan bytes) {
  std::vector<UINT8> frame(bytes.begin(), bytes.end());
  frame.resize(std::max(frame.size(), sizeof(EthernetHeader)));
  if ((flags & kToCard) != 0) WriteAt(frame, 0, kCard);
  if ((flags & kTagged) != 0) {
    // The tag takes over the original type, so it must be read before the next line overwrites it.
    const board::VlanTag tag{kVlans[bytes.size() % 2], ReadAt<EthernetHeader>(frame)->type};
    WriteAt(frame, offsetof(EthernetHeader, type), BigEndian<UINT16>(board::kVlanType));
    frame.insert(frame.begin() + sizeof(EthernetHeader), sizeof(tag), 0);
    WriteAt(frame, sizeof(EthernetHeader), tag);
  }
  if ((flags & kLengthen) != 0) frame.resize(frame.size() + board::kLargestPayload);
  return frame;
}

void Play(FuzzedWire& wire, EFI_HANDLE card, ByteReader steps) {
  // VLAN 10 has to exist before the third listener looks for its handle.
  auto* vlans = FindProtocol<EFI_VLAN_CONFIG_PROTOCOL>(card);
  Require(vlans->Set(vlans, kVlans[0], 3) == EFI_SUCCESS);
  // The first listener filters by type, the second takes everything but lets queued frames expire
  // after a second, which one kTick reaches, and the third sits on the VLAN.
  Listener listeners[] = {
      {card,
       {.ProtocolTypeFilter = board::kIp4Type,
        .EnableUnicastReceive = true,
        .EnableMulticastReceive = true,
        .EnableBroadcastReceive = true}},
      {card, {.ReceivedQueueTimeoutValue = 1'000'000, .EnablePromiscuousReceive = true}},
      {VlanHandle(kVlans[0]), {.EnableUnicastReceive = true, .EnableBroadcastReceive = true}},
  };
  const auto arp = *Service<EFI_ARP_PROTOCOL>::Open(card);
  EFI_IPv4_ADDRESS station{{10, 0, 2, 15}};
  const EFI_ARP_CONFIG_DATA config = {
      .SwAddressType = board::kIp4Type, .SwAddressLength = 4, .StationAddress = &station};
  Require(arp->Configure(arp.Get(), &config) == EFI_SUCCESS);
  const Event resolved = *Event::Create();
  Mac answer{};

  // A step needs its two leading bytes; the last frame may be shorter than its length byte says,
  // and a single byte left over is ignored.
  while (steps.Remaining() >= 2) {
    const UINT8 flags = *steps.Read<UINT8>();
    const size_t length = *steps.Read<UINT8>();
    wire.incoming.push_back(FrameOf(flags, *steps.ReadBytes(std::min(length, steps.Remaining()))));
    if ((flags & kAsk) != 0) {
      const EFI_IPv4_ADDRESS target{{10, 0, 2, static_cast<UINT8>(length)}};
      // The status is not checked, because a request may rightly stay pending or fail. The answer
      // can arrive in a later step, so both resolved and answer live outside the loop.
      arp->Request(arp.Get(), &target, resolved.Get(), &answer);
    }
    {
      // With the flag, the argument runs from 1 to 8: length 10 gives 3. The inner scope ends
      // before Collect, which requires its calls to succeed.
      const FailingAllocation failure((flags & kFailAllocation) != 0 ? length % 8 + 1 : 0);
      listeners[0].Poll();
    }
    for (Listener& listener : listeners) {
      // Collecting first lets a frame that has just arrived be recycled in the same step.
      listener.Collect();
      if ((flags & kRecycle) != 0) listener.Recycle();
    }
    if ((flags & kTick) != 0) gBS->Stall(1'000'000);
    // VLAN 20 is removed again in the step that sets it, so its whole setup and teardown runs
    // while traffic is pending. The priority stays within 0 to 7.
    if ((flags & kReconfigure) != 0 && vlans->Set(vlans, kVlans[1], length % 8) == EFI_SUCCESS) {
      Require(vlans->Remove(vlans, kVlans[1]) == EFI_SUCCESS);
    }
  }
  // Ends requests still pending before the event and the answer buffer they point to go out of
  // scope.
  arp->Cancel(arp.Get(), nullptr, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RestartFirmware();
  board::AddDevice<board::Variables>("");
  board::AddDevice<board::DeferredCalls>();
  auto wire = std::make_unique<FuzzedWire>();
  // Moving the unique_ptr hands over ownership but not the object's place, so this reference stays
  // valid while the adapter keeps the wire.
  FuzzedWire& wire_end = *wire;
  const EFI_HANDLE card = board::AddDevice<board::NetworkAdapter>(std::move(wire), UINT8{0}).handle();
  board::AddDevice<board::NetworkStack>();

  // Counted after the devices are added but before any driver is connected, so only what the
  // drivers and Play leave behind can make a difference.
  const board::Usage before = FirmwareUsage();
  Require(gBS->ConnectController(card, nullptr, nullptr, true) == EFI_SUCCESS);
  Play(wire_end, card, ByteReader({data, size}));
  Require(gBS->DisconnectController(card, nullptr, nullptr) == EFI_SUCCESS);
  const board::Usage after = FirmwareUsage();
  Require(after.pool_blocks == before.pool_blocks && after.events == before.events);
  return 0;
}

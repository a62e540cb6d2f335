/*
 * Runs the card as a state machine over a Wire: stopped, started and initialized, with frames
 * moving only in the last state. Fetch keeps one accepted frame in held_ until Receive takes it;
 * Poll and OnWait call it too, to signal whoever waits for a frame. Transmit passes a frame to the
 * wire before it returns, and queues the caller's buffer until GetStatus hands it back. PowerOn
 * has to come first, since it fills the Mode record and installs the protocols.
 */
#include "board/devices/network/card.h"

#include <algorithm>
#include <array>

#include "board/core/decline.h"
#include "lib/base/tables.h"

namespace board {
namespace {

using namespace std::chrono_literals;

// How long after sending the fast clock waits for a real peer.
constexpr Duration kAnswerTime = 300ms;
constexpr UINT32 kRootBridgeId = 0x0A0341D0;
constexpr UINT8 kFirstPciDevice = 3;
constexpr size_t kMostSentBuffers = 64;
// Bounds the time spent on frames for others.
constexpr int kMostFramesPerFetch = 64;
constexpr UINT32 kFilters = EFI_SIMPLE_NETWORK_RECEIVE_UNICAST | EFI_SIMPLE_NETWORK_RECEIVE_BROADCAST |
                            EFI_SIMPLE_NETWORK_RECEIVE_PROMISCUOUS | EFI_SIMPLE_NETWORK_RECEIVE_PROMISCUOUS_MULTICAST;

PathBytes SlotPath(UINT8 device) {
  return PathBytes()
      .Then(ACPI_DEVICE_PATH, ACPI_DP, ACPI_HID_DEVICE_PATH{{}, kRootBridgeId, 0})
      .Then(HARDWARE_DEVICE_PATH, HW_PCI_DP, PCI_DEVICE_PATH{{}, 0, device});
}

}  // namespace

// Members are built in the order of their declaration, and this list relies on it: the PCI path
// needs the device number, and the card's own path extends the PCI path with the address. Index 0
// gives device 3 and an address that ends in 01.
NetworkAdapter::NetworkAdapter(std::unique_ptr<Wire> wire, UINT8 index)
    : wire_(std::move(wire)),
      address_{{0x02, 0x56, 0x58, 0, 0, static_cast<UINT8>(index + 1)}},
      pci_device_(static_cast<UINT8>(kFirstPciDevice + index)),
      pci_path_(SlotPath(pci_device_)),
      path_(pci_path_.Then(MESSAGING_DEVICE_PATH, MSG_MAC_ADDR_DP,
                           MAC_ADDR_DEVICE_PATH{{}, address_.Padded(), kEthernetHardware})),
      protocol_{{.Revision = EFI_SIMPLE_NETWORK_PROTOCOL_REVISION,
                 .Start = Member<&NetworkAdapter::Start>::Call,
                 .Stop = Member<&NetworkAdapter::Stop>::Call,
                 .Initialize = Member<&NetworkAdapter::Initialize>::Call,
                 .Reset = Member<&NetworkAdapter::Reset>::Call,
                 .Shutdown = Member<&NetworkAdapter::Shutdown>::Call,
                 .ReceiveFilters = Member<&NetworkAdapter::ReceiveFilters>::Call,
                 .MCastIpToMac = Member<&NetworkAdapter::MCastIpToMac>::Call,
                 .GetStatus = Member<&NetworkAdapter::GetStatus>::Call,
                 .Transmit = Member<&NetworkAdapter::Transmit>::Call,
                 .Receive = Member<&NetworkAdapter::Receive>::Call,
                 .Mode = &mode_},
                this} {
  Decline(protocol_.StationAddress, protocol_.Statistics, protocol_.NvData);
  Decline(pci_.PollMem, pci_.PollIo, pci_.Mem.Read, pci_.Mem.Write, pci_.Io.Read, pci_.Io.Write, pci_.Pci.Read,
          pci_.Pci.Write, pci_.CopyMem, pci_.Map, pci_.Unmap, pci_.AllocateBuffer, pci_.FreeBuffer, pci_.Flush,
          pci_.Attributes, pci_.GetBarAttributes, pci_.SetBarAttributes);
}

void NetworkAdapter::PowerOn() {
  mode_ = {.State = EfiSimpleNetworkStopped,
           .HwAddressSize = sizeof(Mac),
           .MediaHeaderSize = sizeof(EthernetHeader),
           .MaxPacketSize = kLargestPayload,
           .ReceiveFilterMask = kFilters,
           .CurrentAddress = address_.Padded(),
           .BroadcastAddress = kBroadcastMac.Padded(),
           .PermanentAddress = address_.Padded(),
           .IfType = kEthernetHardware,
           .MultipleTxSupported = true,
           .MediaPresentSupported = true,
           .MediaPresent = wire_->IsUp()};
  handle_ = nullptr;
  // This event has no notification function of its own. Signalling it signals its whole group, and
  // so reaches whoever has made an event in kFrameWaitingGroup.
  gBS->CreateEventEx(0, TPL_CALLBACK, nullptr, nullptr, &kFrameWaitingGroup, &interrupt_);
  gBS->CreateEvent(EVT_NOTIFY_WAIT, TPL_NOTIFY, OnWait, this, &protocol_.WaitForPacket);
  gBS->InstallMultipleProtocolInterfaces(&handle_, &EFI_DEVICE_PATH_PROTOCOL_GUID, path_.get(),
                                         &EFI_SIMPLE_NETWORK_PROTOCOL_GUID, protocol_.get(), nullptr);
  // The PCI slot gets a handle of its own. Its path is the front part of the card's path, so a
  // search along the card's path can find the slot as its parent.
  EFI_HANDLE slot = nullptr;
  gBS->InstallMultipleProtocolInterfaces(&slot, &EFI_DEVICE_PATH_PROTOCOL_GUID, pci_path_.get(),
                                         &EFI_PCI_IO_PROTOCOL_GUID, pci_.get(), nullptr);
}

EFI_STATUS NetworkAdapter::GetLocation(UINTN* segment, UINTN* bus, UINTN* device, UINTN* function) {
  if (segment == nullptr || bus == nullptr || device == nullptr || function == nullptr) return EFI_INVALID_PARAMETER;
  *segment = *bus = *function = 0;
  *device = pci_device_;
  return EFI_SUCCESS;
}

void NetworkAdapter::Poll() {
  // Fetch also answers true for a frame that an earlier call fetched, so the signal is repeated at
  // each poll while the frame is held.
  if (Fetch()) gBS->SignalEvent(interrupt_);
}

void NetworkAdapter::OnIdle(Idle& idle) {
  // A frame that is held has been announced, and waits for the task priority to fall.
  if (!CheckRunning() || held_size_ != 0) return;
  // Await is called first, so that the wire can say what to wake for even when the clock needn't
  // be held. A frame sent at 1000 ms sets answer_due_ to 1300 ms: an idle at 1100 ms holds the
  // fast clock and asks to wake at 1300 ms, and from then on the clock is left alone.
  if (!wire_->Await(idle) || !HasFastClock() || Now() >= answer_due_) return;
  idle.hold_clock = true;
  idle.WakeAt(answer_due_);
}

void NetworkAdapter::OnWait(EFI_EVENT event, void* self) {
  if (static_cast<NetworkAdapter*>(self)->Fetch()) gBS->SignalEvent(event);
}

Result<void> NetworkAdapter::CheckRunning() const {
  if (mode_.State == EfiSimpleNetworkInitialized) return {};
  return Error(mode_.State == EfiSimpleNetworkStopped ? EFI_NOT_STARTED : EFI_DEVICE_ERROR);
}

bool NetworkAdapter::Accepts(const Mac& destination) const {
  // Collects the filters that would let this destination in; one of them being enabled is enough.
  // A broadcast frame gets in by three: promiscuous, broadcast and, as a group address,
  // promiscuous multicast.
  UINT32 filters = EFI_SIMPLE_NETWORK_RECEIVE_PROMISCUOUS;
  if (destination == address_) filters |= EFI_SIMPLE_NETWORK_RECEIVE_UNICAST;
  if (destination == kBroadcastMac) filters |= EFI_SIMPLE_NETWORK_RECEIVE_BROADCAST;
  if (destination.IsGroup()) filters |= EFI_SIMPLE_NETWORK_RECEIVE_PROMISCUOUS_MULTICAST;
  return (mode_.ReceiveFilterSetting & filters) != 0;
}

bool NetworkAdapter::Fetch() {
  if (!CheckRunning()) return false;
  // A held frame ends the loop at once, so it isn't overwritten before it is taken. A refused
  // frame is overwritten by the next one, and after 64 refusals the rest wait for a later call.
  for (int count = 0; held_size_ == 0 && count < kMostFramesPerFetch; ++count) {
    const size_t size = wire_->Receive(held_);
    if (size == 0) break;
    if (size >= sizeof(EthernetHeader) && size <= kLargestFrame && Accepts(*ReadAt<Mac>(held_))) held_size_ = size;
  }
  return held_size_ != 0;
}

EFI_STATUS NetworkAdapter::Start() {
  if (mode_.State != EfiSimpleNetworkStopped) return EFI_ALREADY_STARTED;
  mode_.State = EfiSimpleNetworkStarted;
  return EFI_SUCCESS;
}

EFI_STATUS NetworkAdapter::Stop() {
  return std::exchange(mode_.State, EfiSimpleNetworkStopped) == EfiSimpleNetworkStopped ? EFI_NOT_STARTED : EFI_SUCCESS;
}

Result<void> NetworkAdapter::Initialize(UINTN /*extra_rx_size*/, UINTN /*extra_tx_size*/) {
  if (mode_.State == EfiSimpleNetworkStopped) return Error(EFI_NOT_STARTED);
  // The state has to change before the call to Reset, which refuses to run in any other. The
  // filters start out empty, so no frame is accepted until ReceiveFilters enables one.
  mode_.State = EfiSimpleNetworkInitialized;
  mode_.ReceiveFilterSetting = 0;
  mode_.MediaPresent = wire_->IsUp();
  return Reset(false);
}

Result<void> NetworkAdapter::Reset(BOOLEAN /*extended*/) {
  TRY(CheckRunning());
  held_size_ = 0;
  // Buffers that GetStatus hasn't handed back yet are forgotten here, and won't be reported later.
  sent_buffers_.clear();
  return {};
}

Result<void> NetworkAdapter::Shutdown() {
  TRY(CheckRunning());
  mode_.State = EfiSimpleNetworkStarted;
  return {};
}

// The card has no table of groups: it takes all of them or none.
Result<void> NetworkAdapter::ReceiveFilters(UINT32 enable, UINT32 disable, BOOLEAN reset_groups, UINTN group_count,
                                            const EFI_MAC_ADDRESS* /*groups*/) {
  TRY(CheckRunning());
  if (((enable | disable) & ~kFilters) != 0 || (!reset_groups && group_count != 0)) return Error(EFI_INVALID_PARAMETER);
  // A filter named in both masks ends up off, because disable is applied last.
  mode_.ReceiveFilterSetting = (mode_.ReceiveFilterSetting | enable) & ~disable;
  return {};
}

Result<void> NetworkAdapter::MCastIpToMac(BOOLEAN ipv6, const EFI_IP_ADDRESS* ip, EFI_MAC_ADDRESS* mac) {
  TRY(CheckRunning());
  if (ipv6) return Error(EFI_UNSUPPORTED);
  if (ip == nullptr || mac == nullptr) return Error(EFI_INVALID_PARAMETER);
  // RFC 1112: the low 23 bits of a class D address.
  const auto& group = ip->v4.Addr;
  if ((group[0] & 0xF0) != 0xE0) return Error(EFI_INVALID_PARAMETER);
  *mac = Mac{{0x01, 0x00, 0x5E, static_cast<UINT8>(group[1] & 0x7F), group[2], group[3]}}.Padded();
  return {};
}

Result<void> NetworkAdapter::GetStatus(UINT32* interrupts, void** recycled) {
  TRY(CheckRunning());
  if (interrupts != nullptr) {
    mode_.MediaPresent = wire_->IsUp();
    *interrupts = (held_size_ != 0 ? EFI_SIMPLE_NETWORK_RECEIVE_INTERRUPT : 0) |
                  (sent_buffers_.empty() ? 0 : EFI_SIMPLE_NETWORK_TRANSMIT_INTERRUPT);
  }
  // One buffer comes back per call, in the order of sending. The interrupts are worked out before
  // it leaves the queue, so a call that asks for both and gets the last buffer still sees the
  // transmit interrupt.
  if (recycled != nullptr) {
    *recycled = sent_buffers_.empty() ? nullptr : sent_buffers_.front();
    if (*recycled != nullptr) sent_buffers_.pop_front();
  }
  return {};
}

Result<void> NetworkAdapter::Transmit(UINTN header_size, UINTN size, void* buffer, const EFI_MAC_ADDRESS* source,
                                      const EFI_MAC_ADDRESS* destination, const UINT16* type) {
  TRY(CheckRunning());
  if (buffer == nullptr || size > kLargestFrame) return Error(EFI_INVALID_PARAMETER);
  if (size < sizeof(EthernetHeader)) return Error(EFI_BUFFER_TOO_SMALL);
  // Sending doesn't free a place in the queue; GetStatus and Reset do. A caller that never
  // collects its buffers is turned away after 64 frames.
  if (sent_buffers_.size() == kMostSentBuffers) return Error(EFI_NOT_READY);
  const MutableByteSpan frame = MutableBytesAt(buffer, size);
  // A header size of 0 means that the caller has already put the header in the buffer. Otherwise
  // it is written over the first 14 bytes of the caller's own buffer, with the card's address if
  // no source is given.
  if (header_size != 0) {
    if (header_size != sizeof(EthernetHeader) || !destination || !type) return Error(EFI_INVALID_PARAMETER);
    WriteAt(frame, 0, EthernetHeader{Mac::From(*destination), source ? Mac::From(*source) : address_, *type});
  }
  // As a card does, it pads a short frame with zeros up to what Ethernet carries.
  std::array<UINT8, kShortestFrame> padded{};
  if (frame.size() < padded.size()) {
    std::ranges::copy(frame, padded.begin());
    wire_->Send(padded);
  } else {
    wire_->Send(frame);
  }
  sent_buffers_.push_back(buffer);
  answer_due_ = Now() + kAnswerTime;
  NoteProgress();
  if (wire_->HasAnswer()) Poll();
  return {};
}

Result<void> NetworkAdapter::Receive(UINTN* header_size, UINTN* size, void* buffer, EFI_MAC_ADDRESS* source,
                                     EFI_MAC_ADDRESS* destination, UINT16* type) {
  TRY(CheckRunning());
  if (size == nullptr || buffer == nullptr) return Error(EFI_INVALID_PARAMETER);
  if (!Fetch()) {
    NoteEmptyPoll();
    return Error(EFI_NOT_READY);
  }
  // The frame's size is written back in either case. With room for 1000 bytes and a frame of 1514,
  // the caller gets 1514 and an error, and the frame stays held for another try.
  if (std::exchange(*size, held_size_) < held_size_) return Error(EFI_BUFFER_TOO_SMALL);
  std::copy_n(held_.begin(), std::exchange(held_size_, 0), static_cast<UINT8*>(buffer));
  // The frame no longer counts as held, but its bytes stay in held_ until the next fetch, so the
  // header can still be read.
  const auto header = *ReadAt<EthernetHeader>(held_);
  if (header_size != nullptr) *header_size = sizeof(header);
  if (source != nullptr) *source = header.source.Padded();
  if (destination != nullptr) *destination = header.destination.Padded();
  if (type != nullptr) *type = header.type;
  NoteProgress();
  return {};
}

}  // namespace board

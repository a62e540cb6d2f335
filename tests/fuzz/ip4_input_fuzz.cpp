// Any frames to an IPv4 driver with users of every kind: what it sends is well formed, and it keeps nothing.
//
// The input is a row of steps: a byte of flags, a byte of length, and a frame that long.
#include <cstdlib>

#include "tests/support/firmware.h"
#include "tests/support/ip4_rig.h"

namespace {

// Bits that one step can combine. Play applies them in its own fixed order, not in the order of
// their values.
enum Flag : UINT8 {
  kMakeItPass = 1,
  kLengthen = 2,
  kRead = 4,
  kTick = 8,
  kToggleArp = 16,
  kToggleHolding = 32,
  kFailAllocation = 64,
  kReaddress = 128,
};

// Saves the fuzzer from guessing the length and the checksums.
void MakeItPass(Octets& frame) {
  Result<EFI_IP4_HEADER> head = ReadAt<EFI_IP4_HEADER>(frame);
  if (!head) return;
  head->TotalLength = std::byteswap(static_cast<UINT16>(frame.size()));
  head->Checksum = 0;
  WriteAt(frame, 0, *head);
  // The header length counts words of four bytes, so 5 puts the payload at byte 20, and the frame
  // then needs 24 bytes for the field written below.
  const size_t start = head->HeaderLength * size_t{4};
  if (frame.size() < start + 4) return;
  WriteAt(frame, start + 2, UINT16{0});
  if (head->Protocol == kIgmp)
    WriteAt(frame, start + 2, static_cast<UINT16>(~NetChecksumBlock(ByteSpan(frame).subspan(start))));
}

void Play(FakeLink& link, ByteReader steps) {
  // The users live only as long as this call, so they are gone before the driver is unloaded.
  const Ip4User users[] = {
      {link, {.DefaultProtocol = kUdp, .AcceptIcmpErrors = true, .UseDefaultAddress = true}},
      {link, {.AcceptAnyProtocol = true, .AcceptBroadcast = true, .UseDefaultAddress = true, .RawData = true}},
      {link, {.DefaultProtocol = kIcmp, .AcceptPromiscuous = true, .ReceiveTimeout = 1}},
  };
  users[0].Groups(true, {{239, 1, 1, 1}});
  users[0].Send(kFarAway);
  while (steps.Remaining() >= 2) {
    const UINT8 flags = *steps.Read<UINT8>();
    const size_t length = *steps.Read<UINT8>();
    // The last step may be cut short: a length of 200 with 50 bytes left gives a frame of 50,
    // while the numbers derived from the length below still use 200.
    Octets frame = Octets{} + *steps.ReadBytes(std::min(length, steps.Remaining()));
    // This comes before the header is mended, so that its total length counts the added zeros.
    if ((flags & kLengthen) != 0) frame.resize(frame.size() + 1600);
    if ((flags & kMakeItPass) != 0) MakeItPass(frame);
    frame.shrink_to_fit();
    link.mnp.Queue(std::move(frame));
    {
      // The length picks a number from 1 to 16, such as 4 for a length of 35, and 0 stands for no
      // failure. The braces confine it to the poll, so the reads and ticks below run without it.
      const FailingAllocation failure((flags & kFailAllocation) != 0 ? length % 16 + 1 : 0);
      users[0].ip->Poll(users[0].ip);
    }
    for (const Ip4User& user : users) {
      if ((flags & kRead) != 0) user.ReadAll();
    }
    if ((flags & kTick) != 0) PassSeconds(1);
    if ((flags & kToggleArp) != 0) link.arp.EndRequests(link.arp.knows_everybody ^= true);
    if ((flags & kToggleHolding) != 0) {
      link.mnp.holds_transmits ^= true;
      if (!link.mnp.holds_transmits) link.mnp.CompleteTransmits();
    }
    if ((flags & kReaddress) != 0) SetAddress(link, length % 2 == 0 ? kHere : kPeer);
    // After each step the driver must again have a receive pending, or later frames would find no
    // taker.
    if (link.mnp.receive == nullptr) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  [[maybe_unused]] static const bool is_prepared = (PrepareFirmwareForIp4(), true);
  FakeLink link;
  // Counted once the link exists and before the driver starts, so the link's own blocks and events
  // don't show up as the driver's.
  const board::Usage before = FirmwareUsage();
  if (!gImage.entry() || gBS->ConnectController(link.Handle(), nullptr, nullptr, false) != EFI_SUCCESS) std::abort();
  SetAddress(link, kHere);
  SetItem(link, Ip4Config2DataTypeGateway, kRouter.Wire());

  Play(link, ByteReader({data, size}));
  for (const FakeMnp::Frame& frame : link.mnp.sent) {
    if (frame.bytes.size() > link.mnp.mode.MaxPacketSize) std::abort();
    Datagram::Parse(frame.bytes);
  }
  if (!gImage.unload()) std::abort();
  const board::Usage after = FirmwareUsage();
  // Unloading comes before this count. Inequality also catches a run that frees more than it took.
  if (after.pool_blocks != before.pool_blocks || after.events != before.events) std::abort();
  return 0;
}

// A service on the board's own network drivers, under users and peers that make life hard for it.
#include "netquad/service.h"

#include <gmock/gmock.h>

#include "board/core/machine.h"
#include "board/core/variables.h"
#include "board/devices/network/card.h"
#include "board/network/deferred.h"
#include "board/network/stack.h"
#include "lib/base/tables.h"
#include "netquad/child/service_binding.h"
#include "netquad/ip/input.h"
#include "tests/support/leaks.h"

namespace netquad {
namespace {

constexpr Ip4Address kStation(10, 0, 0, 1);
constexpr Ip4Address kPeer(10, 0, 0, 2);
constexpr UINT8 kProtocolUdp = 17;
constexpr UINTN kSecond = 1'000'000;

class SilentWire final : public board::Wire {
  void Send(ByteSpan /*frame*/) override {}
  size_t Receive(MutableByteSpan /*buffer*/) override { return 0; }
  bool Await(board::Idle& /*idle*/) override { return false; }
};

// One byte for the peer. Its user hears of the outcome in a deferred call, as the drivers above do.
struct Transmission {
  explicit Transmission(std::function<void()> on_done) : task(std::move(on_done)) {}

  board::Task task;
  UINT8 byte = 0;
  EFI_IP4_TRANSMIT_DATA data{
      .DestinationAddress = kPeer, .TotalDataLength = 1, .FragmentCount = 1, .FragmentTable = {{1, &byte}}};
  EFI_IP4_COMPLETION_TOKEN token{.Event = task.event(), .Packet = {.TxData = &data}};
};

class HardPressedService : public testing::Test {
 protected:
  HardPressedService() {
    board::AddDevice<board::Variables>();
    board::AddDevice<board::DeferredCalls>();
    board::AddDevice<board::NetworkStack>();
    EFI_HANDLE card = board::AddDevice<board::NetworkAdapter>(std::make_unique<SilentWire>(), UINT8{0}).handle();
    gBS->ConnectController(card, nullptr, nullptr, true);
    service_ = *Ip4ServiceCreate(card, gImageHandle);
  }
  ~HardPressedService() override {
    Ip4Children& children = service_->ChildLayer();
    while (!children.List().empty()) Ip4SbDestroyChild(&children.Binding(), children.List()[0]->Handle);
    service_.Reset();
    RestartFirmware();
  }

  EFI_IP4_PROTOCOL* AddChild(UINT32 transmit_timeout = 0) {
    EFI_HANDLE handle = nullptr;
    EXPECT_EQ(Ip4SbCreateChild(&service_->ChildLayer().Binding(), &handle), EFI_SUCCESS);
    auto* ip = FindProtocol<EFI_IP4_PROTOCOL>(handle);
    const EFI_IP4_CONFIG_DATA config{.DefaultProtocol = kProtocolUdp,
                                     .StationAddress = kStation,
                                     .SubnetMask = Ip4Address::Mask(8),
                                     .TransmitTimeout = transmit_timeout};
    EXPECT_EQ(ip->Configure(ip, &config), EFI_SUCCESS);
    return ip;
  }

  void ReceiveFragment(UINT16 flags_and_offset, size_t length) {
    Packet frame = *NetBufferAlloc(kMinHeaderSize + length);
    NetBufferReserveHead(frame, kMinHeaderSize);
    std::ranges::fill(*NetBufferAllocSpace(frame, length, PacketEnd::kTail), 0);
    const EFI_IP4_HEADER head{.Fragmentation = ToWire16(flags_and_offset),
                              .Protocol = kProtocolUdp,
                              .SourceAddress = kPeer,
                              .DestinationAddress = kStation};
    ASSERT_TRUE(Ip4HeaderPrepend(frame, head, {}));
    const DriverCall call;
    Ip4InputFrame(service_->IpLayer(), std::move(frame));
  }

  Owned<Ip4NicService> service_;
};

TEST_F(HardPressedService, AUserMayCloseItsChildAtTheFirstOfSeveralFailures) {
  const struct {
    UINT32 timeout;
    EFI_STATUS outcome;
  } cases[] = {{0, EFI_NO_MAPPING}, {1, EFI_ABORTED}};
  for (const auto [timeout, outcome] : cases) {
    EFI_IP4_PROTOCOL* ip = AddChild(timeout);
    EFI_HANDLE handle = service_->ChildLayer().List().back()->Handle;
    Transmission second([] {});
    EFI_STATUS destroyed = EFI_NOT_READY;
    Transmission first([&] {
      destroyed = Ip4SbDestroyChild(&service_->ChildLayer().Binding(), handle);
      // The user frees its tokens now.
      EXPECT_EQ(second.token.Status, outcome);
    });
    ASSERT_EQ(ip->Transmit(ip, &first.token), EFI_SUCCESS);
    ASSERT_EQ(ip->Transmit(ip, &second.token), EFI_SUCCESS);
    for (int seconds = 0; seconds < 5; ++seconds) gBS->Stall(kSecond);
    EXPECT_EQ(first.token.Status, outcome);
    EXPECT_EQ(destroyed, EFI_SUCCESS);
  }
}

TEST_F(HardPressedService, EmptyFragmentsDoNotRideAlongWithAQueuedDatagram) {
  AddChild();
  const auto blocks_held_with = [this](int empty_fragments) {
    const size_t before = FirmwareUsage().pool_blocks;
    ReceiveFragment(kMoreFragments | 1, kFragmentUnit);
    for (int i = 0; i < empty_fragments; ++i) ReceiveFragment(2, 0);
    ReceiveFragment(kMoreFragments, kFragmentUnit);
    EXPECT_TRUE(service_->IpView().reassembly.Entries.empty());
    return FirmwareUsage().pool_blocks - before;
  };
  const size_t plain = blocks_held_with(1);
  EXPECT_EQ(blocks_held_with(100), plain);
}

}  // namespace
}  // namespace netquad

#include <gtest/gtest.h>

#include "board/core/machine.h"
#include "board/core/variables.h"
#include "board/devices/network/card.h"
#include "board/network/deferred.h"
#include "board/network/stack.h"
#include "lib/net/dpc.h"
#include "lib/net/interface.h"
#include "tests/support/leaks.h"
#include "uefi/arp.h"
#include "uefi/managed_network.h"
#include "uefi/vlan_config.h"

namespace board {
namespace {

class BoardNetwork : public testing::Test {
 protected:
  BoardNetwork() {
    RestartFirmware();
    AddDevice<Variables>("");
    AddDevice<DeferredCalls>();
    card_ = &AddDevice<NetworkAdapter>(OpenUserNetwork(""), UINT8{0});
    AddDevice<NetworkStack>();
  }

  EFI_HANDLE nic() const { return card_->handle(); }
  void Connect() const { ASSERT_EQ(gBS->ConnectController(nic(), nullptr, nullptr, true), EFI_SUCCESS); }
  EFI_VLAN_CONFIG_PROTOCOL* vlans() const { return FindProtocol<EFI_VLAN_CONFIG_PROTOCOL>(nic()); }

  static std::vector<UINT16> VlansWith(const EFI_GUID& service) {
    std::vector<UINT16> ids;
    for (EFI_HANDLE handle : *HandlesWith(service)) ids.push_back(NetVlanIdOf(handle));
    return ids;
  }

 private:
  NetworkAdapter* card_;
};

TEST_F(BoardNetwork, VlansComeAndGoAndOutlastAReset) {
  Connect();
  EXPECT_EQ(vlans()->Set(vlans(), 4095, 0), EFI_INVALID_PARAMETER);
  EXPECT_EQ(vlans()->Set(vlans(), 1, 8), EFI_INVALID_PARAMETER);
  for (const auto [id, priority] : {EFI_VLAN_FIND_DATA{10, 1}, {20, 2}, {10, 3}}) {
    ASSERT_EQ(vlans()->Set(vlans(), id, priority), EFI_SUCCESS);
  }
  PowerOff();
  PowerOn();
  Connect();
  EXPECT_EQ(VlansWith(EFI_ARP_SERVICE_BINDING_PROTOCOL_GUID), (std::vector<UINT16>{0, 10, 20}));

  EXPECT_EQ(vlans()->Remove(vlans(), 20), EFI_SUCCESS);
  EXPECT_EQ(vlans()->Remove(vlans(), 20), EFI_NOT_FOUND);
  EXPECT_EQ(VlansWith(EFI_DEVICE_PATH_PROTOCOL_GUID).back(), 10);
  UINT16 count = 0;
  Owned<EFI_VLAN_FIND_DATA> found;
  ASSERT_EQ(vlans()->Find(vlans(), nullptr, &count, found.Out()), EFI_SUCCESS);
  EXPECT_EQ(std::tuple(count, found->VlanId, found->Priority), std::tuple(1, 10, 3));
}

TEST_F(BoardNetwork, DisconnectingLeavesNothingBehind) {
  const LeakCheck leak_check;
  const size_t handles = EveryHandle()->size();
  Connect();
  ASSERT_EQ(vlans()->Set(vlans(), 10, 0), EFI_SUCCESS);
  gBS->ConnectController(nic(), nullptr, nullptr, true);
  const auto abandoned = NetServiceChildCreate(nic(), gImageHandle, EFI_ARP_SERVICE_BINDING_PROTOCOL_GUID);
  EXPECT_EQ(gBS->DisconnectController(nic(), nullptr, nullptr), EFI_SUCCESS);
  EXPECT_EQ(EveryHandle()->size(), handles);
}

TEST_F(BoardNetwork, ArpAnswersFailsAndCancels) {
  Connect();
  const auto arp = *Service<EFI_ARP_PROTOCOL>::Open(nic());
  EFI_IPv4_ADDRESS station{{10, 0, 2, 15}};
  const EFI_ARP_CONFIG_DATA config = {.SwAddressType = kIp4Type, .SwAddressLength = 4, .StationAddress = &station};
  ASSERT_EQ(arp->Configure(arp.Get(), &config), EFI_SUCCESS);
  const Event done = *Event::Create();
  const EFI_IPv4_ADDRESS gateway{{10, 0, 2, 2}};
  const EFI_IPv4_ADDRESS nobody{{10, 0, 2, 77}};
  Mac mac{};

  EXPECT_EQ(arp->Request(arp.Get(), &gateway, done.Get(), &mac), EFI_NOT_READY);
  EXPECT_TRUE(done.Check());
  EXPECT_NE(mac, Mac{});
  EXPECT_EQ(arp->Request(arp.Get(), &gateway, nullptr, &mac), EFI_SUCCESS);

  EXPECT_EQ(arp->Request(arp.Get(), &nobody, done.Get(), &mac), EFI_NOT_READY);
  EXPECT_FALSE(done.Check());
  EXPECT_EQ(arp->Cancel(arp.Get(), &nobody, done.Get()), EFI_SUCCESS);
  EXPECT_TRUE(done.Check());

  EXPECT_EQ(arp->Request(arp.Get(), &nobody, done.Get(), &mac), EFI_NOT_READY);
  gBS->Stall(4'000'000);
  EXPECT_TRUE(done.Check());
  EXPECT_EQ(mac, Mac{});
}

TEST_F(BoardNetwork, DeferredCallsRunFromTheHighestPriorityDownToTheCallers) {
  struct Calls {
    void Low() { order += 'l'; }
    void High() {
      order += 'h';
      Ignore(DpcLibDispatch());
      order += 'H';
    }
    std::string order;
  } calls;
  ASSERT_TRUE(DpcLibQueue<&Calls::Low>(TPL_CALLBACK, calls));
  ASSERT_TRUE(DpcLibQueue<&Calls::High>(TPL_NOTIFY, calls));
  ASSERT_TRUE(DpcLibQueue<&Calls::High>(TPL_NOTIFY, calls));
  EXPECT_TRUE(DpcLibDispatch());
  EXPECT_EQ(calls.order, "hhHHl");
  EXPECT_EQ(DpcLibDispatch().Status(), EFI_NOT_FOUND);
}

}  // namespace
}  // namespace board

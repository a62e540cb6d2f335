#include "lib/net/lease.h"

#include <gtest/gtest.h>

#include <vector>

#include "lib/net/address.h"

namespace {

TEST(Dhcp4Lease, IsRefusedForAnAddressThatNoHostMayHave) {
  const struct {
    const char* address;
    const char* mask;
    const char* router;
    const char* fault;
  } kCases[] = {
      {"192.168.77.2", "255.255.255.0", "192.168.77.1", nullptr},
      {"10.0.0.1", "255.0.0.0", "0.0.0.0", nullptr},
      {"0.0.0.0", "255.255.255.0", "192.168.77.1", "is no address"},
      {"0.1.2.3", "255.0.0.0", "0.1.2.4", "is in 0.0.0.0/8, which only a starting host sends from"},
      {"127.0.0.5", "255.0.0.0", "192.168.77.1", "is a loopback address"},
      {"192.168.77.1", "255.255.255.0", "0.0.0.0", "is the server's own address"},
      {"192.168.77.9", "255.255.255.0", "192.168.77.9", "is the gateway's own address"},
      {"192.168.77.2", "0.0.0.0", "192.168.77.1", "has no subnet"},
      {"224.0.0.5", "255.255.255.0", "192.168.77.1", "is of no class or subnet that a host may have"},
      {"240.0.0.1", "255.255.255.0", "192.168.77.1", "is of no class or subnet that a host may have"},
      {"255.255.255.255", "255.255.255.0", "192.168.77.1", "is of no class or subnet that a host may have"},
      {"192.168.77.2", "255.0.255.0", "192.168.77.1", "is of no class or subnet that a host may have"},
      {"192.168.77.0", "255.255.255.0", "192.168.77.1", "is its subnet's own address"},
      {"192.168.77.255", "255.255.255.0", "192.168.77.1", "is its subnet's broadcast address"},
      {"10.255.255.255", "255.255.0.0", "0.0.0.0", "is its subnet's broadcast address"},
  };
  for (const auto& [address, mask, router, fault] : kCases) {
    const EFI_DHCP4_MODE_DATA lease = {.ClientAddress = *Ip4FromAsciiText(address),
                                       .ServerAddress = Ip4Address(192, 168, 77, 1),
                                       .RouterAddress = *Ip4FromAsciiText(router),
                                       .SubnetMask = *Ip4FromAsciiText(mask)};
    EXPECT_EQ(Dhcp4LeaseFault(lease), fault != nullptr ? std::optional<AsciiView>(fault) : std::nullopt) << address;
    EXPECT_EQ(Dhcp4CheckLease("Test", lease).Status(), fault != nullptr ? EFI_PROTOCOL_ERROR : EFI_SUCCESS) << address;
  }
}

// Of the option's routers the first that a host of 192.168.77.0/24 may send through; without the option, the mode
// data's.
TEST(Dhcp4Lease, GivesTheFirstRouterThatAHostMaySendThrough) {
  const struct {
    std::vector<UINT8> option;
    const char* router;
  } kCases[] = {
      {{192, 168, 77, 1}, "192.168.77.1"},
      {{255, 255, 255, 255, 224, 0, 0, 1, 192, 168, 77, 0, 192, 168, 77, 9}, "192.168.77.9"},
      {{0, 0, 0, 0, 127, 0, 0, 1, 192, 168, 77, 255}, "0.0.0.0"},
      {{192, 168, 77, 1, 10}, "192.168.77.1"},
      {{}, "0.0.0.0"},
  };
  const EFI_DHCP4_MODE_DATA lease = {.ClientAddress = Ip4Address(192, 168, 77, 2),
                                     .RouterAddress = Ip4Address(192, 168, 77, 5),
                                     .SubnetMask = Ip4Address::Mask(24)};
  for (const auto& [bytes, router] : kCases) {
    std::vector<UINT8> option = {3, static_cast<UINT8>(bytes.size())};
    option.insert(option.end(), bytes.begin(), bytes.end());
    const auto* routers = reinterpret_cast<const EFI_DHCP4_PACKET_OPTION*>(option.data());
    EXPECT_EQ(Dhcp4FirstUsableRouter("Test", lease, routers), *Ip4FromAsciiText(router)) << router;
  }
  EXPECT_EQ(Dhcp4FirstUsableRouter("Test", lease, nullptr), Ip4Address(192, 168, 77, 5));
  EXPECT_EQ(
      Dhcp4FirstUsableRouter("Test", {.RouterAddress = kIp4Broadcast, .SubnetMask = Ip4Address::Mask(24)}, nullptr),
      Ip4Address());
}

}  // namespace

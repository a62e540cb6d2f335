#include "lib/net/lease.h"

#include <gtest/gtest.h>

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
      {"0.1.2.3", "255.0.0.0", "0.1.2.4", "is in 0.0.0.0/8, which a host may use only while it starts"},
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

}  // namespace

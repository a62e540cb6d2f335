#include "lib/net/address.h"

#include <gtest/gtest.h>

#include "lib/base/bytes.h"
#include "tests/support/hex.h"

namespace {

TEST(Ip4Address, ParsesFourDecimalParts) {
  const Ip4Address address = *Ip4FromText(u"192.168. 000.255");
  EXPECT_EQ(address.Value(), 0xC0A800FFU);
  EXPECT_EQ(ToHex(address.Wire().Addr), "C0A800FF");
  EXPECT_EQ(*Ip4ToText(address), u"192.168.0.255");

  for (const char* text : {"", "1.2.3", "1.2.3.", "1.2.3.4.", "1.2.3.4.5", "1.2.3.256", "a.b.c.d", "1..2.3", "1.2.3.4x",
                           "-1.2.3.4", "1.2.3.18446744073709551617"}) {
    EXPECT_EQ(Ip4FromAsciiText(text).Status(), EFI_INVALID_PARAMETER) << text;
  }
  EXPECT_FALSE(Ip4FromText(u"1.2.3.\u0134"));
}

TEST(Ip4Address, KnowsMasks) {
  for (size_t length = 0; length <= 32; ++length) EXPECT_EQ(NetMaskPrefixLength(Ip4Address::Mask(length)), length);
  EXPECT_EQ(Ip4Address::Mask(23), Ip4Address(255, 255, 254, 0));
  EXPECT_EQ(NetMaskPrefixLength({255, 0, 255, 0}), 33U);
  EXPECT_EQ(NetMaskPrefixLength({0, 0, 0, 1}), 33U);
}

TEST(Ip4Address, KnowsWhichAHostMayHave) {
  using enum Ip4Class;
  const struct {
    const char* text;
    size_t prefix_length;
    Ip4Class address_class;
    bool is_usable;
  } kCases[] = {
      {"0.0.0.0", 0, kA, false},         {"127.0.255.255", 0, kA, true}, {"10.255.255.255", 0, kA, false},
      {"172.16.0.255", 0, kB, true},     {"172.16.0.0", 0, kB, false},   {"192.168.0.1", 0, kC, true},
      {"192.168.0.255", 0, kC, false},   {"192.168.1.0", 23, kC, true},  {"192.168.0.1", 32, kC, false},
      {"224.0.0.1", 8, kD, false},       {"239.1.1.1", 0, kD, false},    {"240.0.0.1", 8, kE, false},
      {"255.255.255.255", 0, kE, false}, {"0.1.2.3", 0, kA, false},      {"0.1.2.3", 16, kA, false},
  };
  for (const auto& [text, prefix_length, address_class, is_usable] : kCases) {
    const Ip4Address address = *Ip4FromAsciiText(text);
    EXPECT_EQ(NetIp4AddressClass(address), address_class) << text;
    EXPECT_EQ(address.IsMulticast(), address_class == kD) << text;
    EXPECT_EQ(NetIp4IsUsableUnicast(address, Ip4Address::Mask(prefix_length)), is_usable) << text;
  }
}

TEST(Ip4Address, KnowsWhatNoHostMayHaveOnAnySubnet) {
  constexpr const char* kThisNetwork = "is in 0.0.0.0/8, which only a starting host sends from";
  const struct {
    const char* text;
    const char* fault;
  } kCases[] = {
      {"0.0.0.0", "is no address"},
      {"0.0.0.1", kThisNetwork},
      {"0.1.2.3", kThisNetwork},
      {"0.255.255.255", kThisNetwork},
      {"1.0.0.0", ""},
      {"126.255.255.255", ""},
      {"127.0.0.1", "is a loopback address"},
      {"127.255.255.255", "is a loopback address"},
      {"128.0.0.1", ""},
  };
  for (const auto& [text, fault] : kCases) {
    const Ip4Address address = *Ip4FromAsciiText(text);
    const std::optional<AsciiView> found = NetIp4HostAddressFault(address);
    EXPECT_EQ(found ? std::string(found->data(), found->size()) : "", fault) << text;
    EXPECT_EQ(NetIp4IsThisNetwork(address), fault == kThisNetwork || address.IsZero()) << text;
  }
}

std::string TextOf(const std::optional<AsciiView>& fault) {
  return fault ? std::string(fault->data(), fault->size()) : "";
}

// Each address as a peer of 192.168.77.2/24 and as a router of that subnet, and whether anything may be sent to it.
TEST(Ip4Address, KnowsWhatNoPeerOrRouterMayBe) {
  constexpr const char* kBroadcast = "is its subnet's broadcast address";
  const struct {
    const char* text;
    const char* peer_fault;
    const char* router_fault;
    bool is_never_sent_to;
  } kCases[] = {
      {"192.168.77.1", "", "", false},
      {"203.0.113.9", "", "", false},
      {"0.0.0.0", "is no address", "is no address", true},
      {"0.1.2.3", "is in 0.0.0.0/8, which only a starting host sends from", "", true},
      {"127.0.0.1", "is a loopback address", "", true},
      {"255.255.255.255", "is the link's broadcast address", "", false},
      {"224.0.0.1", "is a multicast address", "", false},
      {"239.255.255.255", "is a multicast address", "", false},
      {"240.0.0.1", "is in 240.0.0.0/4, which is reserved", "", true},
      {"254.1.2.3", "is in 240.0.0.0/4, which is reserved", "", true},
      {"192.168.77.255", kBroadcast, kBroadcast, false},
      {"192.168.77.0", "", "is its subnet's own address", false},
      {"10.1.2.255", "", kBroadcast, false},
  };
  const Ip4Address station(192, 168, 77, 2), mask = Ip4Address::Mask(24);
  for (const auto& [text, peer_fault, router_fault, is_never_sent_to] : kCases) {
    const Ip4Address address = *Ip4FromAsciiText(text);
    EXPECT_EQ(TextOf(NetIp4PeerAddressFault(address, station, mask)), peer_fault) << text;
    EXPECT_EQ(TextOf(NetIp4RouterFault(address, mask)), *router_fault != 0 ? router_fault : peer_fault) << text;
    EXPECT_EQ(NetIp4IsNeverSentTo(address), is_never_sent_to) << text;
  }
  // Without a mask, or on a subnet of two, only the link's broadcast address is known.
  for (const size_t prefix_length : {0, 31, 32}) {
    EXPECT_FALSE(NetIp4PeerAddressFault({192, 168, 77, 3}, {192, 168, 77, 2}, Ip4Address::Mask(prefix_length)));
  }
  EXPECT_FALSE(NetIp4RouterFault({192, 168, 77, 2}, Ip4Address::Mask(31)));
  // A static gateway is refused for this too.
  EXPECT_EQ(TextOf(NetIp4RouterFault({192, 168, 1, 0}, Ip4Address::Mask(16))),
            "is its class's network or broadcast address");
}

TEST(Ip6Address, ParsesGroupsAroundAGap) {
  const std::pair<const char*, const char*> kCases[] = {
      {"::", "0000 0000 0000 0000 0000 0000 0000 0000"},
      {"::1", "0000 0000 0000 0000 0000 0000 0000 0001"},
      {"fe80::", "FE80 0000 0000 0000 0000 0000 0000 0000"},
      {"1:0:3:4:5:6:7:aBcD", "0001 0000 0003 0004 0005 0006 0007 ABCD"},
      {"1:2:3:4:5:6:7::", "0001 0002 0003 0004 0005 0006 0007 0000"},
      {"::2:3:4:5:6:7:8", "0000 0002 0003 0004 0005 0006 0007 0008"},
      {"2001:0db8:0000::0001:0000", "2001 0DB8 0000 0000 0000 0000 0001 0000"},
  };
  for (const auto& [text, hex] : kCases) EXPECT_EQ(ToHex(Ip6FromAsciiText(text)->Addr), ToHex(FromHex(hex))) << text;

  for (const char* text : {"",
                           ":",
                           ":::",
                           ":1::2",
                           "1::2:",
                           "1::2::3",
                           "1:2:3:4:5:6:7",
                           "1:2:3:4:5:6:7:8:9",
                           "1:2:3:4:5:6:7:8::",
                           "1:2:3:4::5:6:7:8",
                           "1::0:2",
                           "::0",
                           "::01",
                           "00::1111",
                           "0001::2",
                           "0::0001",
                           "::10000",
                           "::g",
                           "::0x12",
                           "::ffff:1.2.3.4",
                           "::10000000000000000000"}) {
    EXPECT_EQ(Ip6FromAsciiText(text).Status(), EFI_INVALID_PARAMETER) << text;
  }
}

TEST(Ip6Address, KnowsItsKinds) {
  EXPECT_TRUE(Ip6IsUnspecified(*Ip6FromText(u"::")));
  EXPECT_FALSE(Ip6IsUnspecified(*Ip6FromText(u"::1")));
  EXPECT_TRUE(Ip6IsLinkLocal(*Ip6FromText(u"fe80::ffff:2:3:4")));
  EXPECT_FALSE(Ip6IsLinkLocal(*Ip6FromText(u"fe80:0:0:1::")));
}

}  // namespace

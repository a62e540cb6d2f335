#include "netquad/ip/route.h"

#include "tests/support/ip4_test.h"

namespace netquad {
namespace {

using Routes = AddressedIp4Test;

TEST_F(Routes, TheLongestPrefixWinsThenTheChildsOwnThenTheNewest) {
  const Ip4User user(link_, kUdpUser);
  const Ip4Address a(10, 0, 0, 11), b(10, 0, 0, 12), c(10, 0, 0, 13), wide = Ip4Address::Mask(8);
  EXPECT_EQ(NextHop(user, {8, 0, 0, 1}), kRouter);
  EXPECT_EQ(user.Routes(false, kFarAway, wide, a), EFI_SUCCESS);
  EXPECT_EQ(user.Routes(false, {8, 1, 1, 1}, wide, a), EFI_ACCESS_DENIED);
  EXPECT_EQ(user.Routes(false, kFarAway, wide, b), EFI_SUCCESS);
  EXPECT_EQ(user.Routes(false, {}, {}, c), EFI_SUCCESS);
  EXPECT_EQ(NextHop(user, {8, 0, 0, 1}), kRouter) << "a cached pair keeps its hop";
  EXPECT_EQ(NextHop(user, kFarAway), b);
  EXPECT_EQ(NextHop(user, {9, 9, 9, 9}), c);
  EXPECT_EQ(NextHop(user, kPeer), kPeer);

  EFI_IP4_MODE_DATA mode;
  ASSERT_EQ(user.ip->GetModeData(user.ip, &mode, nullptr, nullptr), EFI_SUCCESS);
  EXPECT_EQ(ToHex(BytesOf(std::span(mode.RouteTable, mode.RouteCount))),
            "0A000000FFFFFF0000000000"
            "08000000FF0000000A00000C"
            "08000000FF0000000A00000B"
            "00000000000000000A00000D"
            "00000000000000000A000001");
  EXPECT_EQ(mode.IcmpTypeCount, 23U);

  EXPECT_EQ(user.Routes(true, kFarAway, wide, b), EFI_SUCCESS);
  EXPECT_EQ(NextHop(user, kFarAway), a);
  EXPECT_EQ(user.Routes(true, {}, {}, kRouter), EFI_NOT_FOUND);
  EXPECT_EQ(user.Routes(false, {}, {255, 0, 255, 0}, a), EFI_INVALID_PARAMETER);
  EXPECT_EQ(user.Routes(false, {}, {}, kFarAway), EFI_INVALID_PARAMETER);
  EXPECT_EQ(user.Routes(false, {}, {}, {10, 0, 0, 255}), EFI_INVALID_PARAMETER);
}

TEST_F(Routes, AFullBucketLosesThePairThatWasUsedLongestAgo) {
  Ip4RtTable table;
  ASSERT_TRUE(Ip4RouteAdd(table, {}, {}, kRouter));
  const auto nth = [](UINT32 n) { return Ip4Address(n * UINT32{kRouteCacheBuckets}); };
  for (UINT32 n = 0; n < 63; ++n) Ip4RouteLookup(table, nth(n), {});
  Ip4RouteLookup(table, nth(0), {});
  Ip4RouteLookup(table, nth(63), {});
  for (UINT32 n = 0; n <= 63; ++n) EXPECT_EQ(Ip4RtCacheFind(table, nth(n), {}) == nullptr, n == 1) << n;
}

}  // namespace
}  // namespace netquad

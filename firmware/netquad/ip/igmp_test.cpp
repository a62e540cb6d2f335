#include "tests/support/ip4_test.h"

namespace {

constexpr Ip4Address kGroup(239, 1, 1, 1);

class Igmp : public AddressedIp4Test {
 protected:
  // Each message as its type, its group and its destination.
  std::string Sent() {
    std::string text;
    for (const Datagram& datagram : TakeSent()) {
      EXPECT_EQ(NetChecksumBlock(datagram.payload), 0xFFFF);
      EXPECT_EQ(ToHex(datagram.options), "94040000");
      const std::string hex = ToHex(datagram.payload);
      text += hex.substr(0, 2) + " " + hex.substr(8) + ">" + ToHex(BytesOf(datagram.to.Wire())) + ";";
    }
    return text;
  }
  std::string SentAtSecond(size_t second) {
    PassSeconds(second - 1);
    EXPECT_EQ(Sent(), "");
    PassSeconds(1);
    return Sent();
  }
  void Hear(const char* hex, Ip4Address from = kPeer) {
    mnp_.Deliver(
        Datagram{.from = from, .to = {224, 0, 0, 1}, .protocol = kIgmp, .payload = WithChecksum(FromHex(hex))});
  }

  Ip4User user_{link_, kUdpUser};
};

TEST_F(Igmp, ChildrenShareAMembership) {
  const Ip4User other(link_, kUdpUser);
  EXPECT_EQ(user_.Groups(true, kPeer), EFI_INVALID_PARAMETER);
  EXPECT_EQ(user_.Groups(false, kGroup), EFI_NOT_FOUND);
  EXPECT_EQ(user_.Groups(true, kGroup), EFI_SUCCESS);
  EXPECT_EQ(user_.Groups(true, kGroup), EFI_ALREADY_STARTED);
  EXPECT_EQ(other.Groups(true, kGroup), EFI_SUCCESS);
  EXPECT_EQ(Sent(), "16 EF010101>EF010101;");
  EXPECT_EQ(SentAtSecond(10), "16 EF010101>EF010101;");

  EXPECT_EQ(user_.Groups(false, kGroup), EFI_SUCCESS);
  EXPECT_EQ(Sent(), "");
  mnp_.Deliver(Datagram{.to = kGroup, .payload = {1}});
  EXPECT_THAT(user_.ReadAll(), IsEmpty());
  EXPECT_THAT(other.ReadAll(), SizeIs(1));
  EXPECT_EQ(other.ip->Configure(other.ip, nullptr), EFI_SUCCESS);
  EXPECT_EQ(Sent(), "17 EF010101>E0000002;");
  EXPECT_THAT(mnp_.groups, SizeIs(1));
}

TEST_F(Igmp, TheHardwareListensWhileAnyGroupNeedsItsAddress) {
  const Ip4Address twin(239, 129, 1, 1);
  user_.Groups(true, kGroup);
  user_.Groups(true, twin);
  user_.Groups(false, kGroup);
  EXPECT_THAT(mnp_.groups, SizeIs(2));
  user_.Groups(false, twin);
  mnp_.accepts = 0;
  EXPECT_EQ(user_.Groups(true, kGroup), EFI_DEVICE_ERROR);
  EXPECT_THAT(mnp_.groups, SizeIs(1));
  EXPECT_EQ(user_.Groups(false, kGroup), EFI_NOT_FOUND);
}

TEST_F(Igmp, QueriesHastenReportsAndOtherMembersSuppressThem) {
  user_.Groups(true, kGroup);
  Sent();
  Hear("11 05 0000 EF010101");
  EXPECT_EQ(SentAtSecond(1), "16 EF010101>EF010101;");
  // A switch that watches the groups has no address of its own.
  Hear("11 05 0000 EF010101", {});
  EXPECT_EQ(SentAtSecond(1), "16 EF010101>EF010101;");
  Hear("11 1E 0000 00000000");
  Hear("11 64 0000 00000000");
  Hear("11 0A 0000 E0000001");
  mnp_.Deliver(Datagram{.protocol = kIgmp, .payload = FromHex("11 0A 0000 00000000")});
  EXPECT_EQ(SentAtSecond(3), "16 EF010101>EF010101;");

  Hear("11 14 0000 EF010101");
  Hear("16 00 0000 EF010101");
  EXPECT_EQ(SentAtSecond(20), "");
  user_.Groups(false, kGroup);
  EXPECT_EQ(Sent(), "");
}

TEST_F(Igmp, AnOldQuerierIsSpokenToInItsVersionForAWhile) {
  Hear("11 00 0000 00000000");
  EXPECT_EQ(SentAtSecond(10), "");
  for (const auto& [wait, expected] :
       {std::pair{389, "12 EF010101>EF010101;"}, {1, "16 EF010101>EF010101;17 EF010101>E0000002;"}}) {
    PassSeconds(wait);
    user_.Groups(true, kGroup);
    user_.Groups(false, kGroup);
    EXPECT_EQ(Sent(), expected);
  }
}

}  // namespace

#include "netquad/ip/reassembly.h"
#include "tests/support/ip4_test.h"

namespace {

constexpr UINT16 kMore = 0x2000;

Datagram Fragment(size_t start, size_t end, bool has_more, UINT16 id = 1) {
  const auto field = static_cast<UINT16>(start / 8 | (has_more ? kMore : 0));
  return {.id = id, .fragment = field, .payload = Pattern(end - start, start)};
}

Octets Patched(Octets bytes, size_t offset, std::string_view hex) {
  WriteAt(bytes, offsetof(EFI_IP4_HEADER, Checksum), UINT16{0});
  std::ranges::copy(FromHex(hex), &bytes[offset]);
  return bytes;
}

class Input : public AddressedIp4Test {
 protected:
  Ip4User user_{link_, kUdpUser};
};

TEST_F(Input, OnlySoundDatagramsForThisHostAreAccepted) {
  const Octets payload = Pattern(8);
  const Octets good = Datagram{.payload = payload};
  const auto with_options = [&](const char* hex) -> Octets {
    return Datagram{.options = FromHex(hex), .payload = payload};
  };
  const std::pair<Octets, bool> cases[] = {
      {good + Octets(30), true},
      {Patched(good, 10, "0000"), true},
      {Patched(good, 10, "0001"), false},
      {{}, false},
      {Octets(good.begin(), good.begin() + 19), false},
      {Patched(good, 0, "65"), false},
      {Patched(good, 0, "44"), false},
      {Patched(good, 0, "4F"), false},
      {Patched(good, 2, "001D"), false},
      {Patched(good, 2, "0013"), false},
      {Datagram{.to = kRouter, .payload = payload}, false},
      {Datagram{.from = {10, 0, 0, 255}, .payload = payload}, false},
      {Datagram{.from = {10, 255, 255, 255}, .payload = payload}, false},
      {Datagram{.from = kIp4Broadcast, .payload = payload}, false},
      {Datagram{.from = {224, 0, 0, 1}, .payload = payload}, false},
      {Datagram{.from = {239, 1, 1, 1}, .payload = payload}, false},
      {Datagram{.from = {}, .payload = payload}, false},
      {Datagram{.from = {127, 0, 0, 1}, .payload = payload}, false},
      {Datagram{.from = {127, 9, 9, 9}, .payload = payload}, false},
      {Datagram{.from = {10, 0, 1, 255}, .payload = payload}, true},
      {with_options("01 07 07 04 00000000"), true},
      {with_options("83 07 08 0A000001 00"), true},
      {with_options("83 07 04 0A000001 00"), false},
      {with_options("07 07 0C 00000000 00"), false},
      {with_options("07 04 04 00"), false},
      {with_options("44 00 00 00"), false},
      {with_options("44 05 00 00"), false},
      {with_options("01 01 01 44"), false},
      {with_options("00 44 FF FF"), true},
  };
  for (const auto& [frame, is_accepted] : cases) {
    mnp_.Deliver(frame);
    EXPECT_EQ(user_.ReadAll(), std::vector<Octets>(is_accepted, payload)) << ToHex(frame);
  }
  EXPECT_EQ(mnp_.LentFrames(), 0U);
}

TEST_F(Input, FragmentsComeTogetherInAnyOrder) {
  struct Piece {
    size_t start, end;
    bool has_more = true;
  };
  const std::pair<std::vector<Piece>, size_t> cases[] = {
      {{{16, 21, false}, {8, 16}, {8, 16}, {0, 8}}, 21},
      {{{0, 16}, {8, 32}, {24, 40, false}}, 40},
      {{{16, 32}, {0, 24}, {32, 33, false}}, 33},
      {{{8, 16}, {24, 32}, {0, 40}, {40, 41, false}}, 41},
      {{{0, 16}, {16, 32}, {8, 24}, {32, 32, false}}, 32},
      {{{0, 0}, {0, 8}, {0, 16}, {16, 17, false}}, 17},
      {{{0, 32768}, {32768, 65535, false}}, 65535},
      {{{0, 32768}, {32768, 65536, false}}, 0},
      {{{0, 12}, {8, 16, false}}, 0},
      {{{0, 8}, {24, 32}, {16, 24, false}}, 0},
  };
  UINT16 id = 0;
  for (const auto& [pieces, size] : cases) {
    ++id;
    for (const auto [start, end, has_more] : pieces) mnp_.Deliver(Fragment(start, end, has_more, id));
    EXPECT_EQ(user_.ReadAll(), std::vector<Octets>(size != 0, Pattern(size))) << "case " << id;
  }
}

TEST_F(Input, AFragmentThatMayNotBeOneIsDropped) {
  mnp_.Deliver(Datagram{.fragment = 0x4000 | kMore, .payload = Pattern(8)});
  mnp_.Deliver(Datagram{.fragment = 0x4000 | 1, .payload = Pattern(8)});
  EXPECT_EQ(mnp_.LentFrames(), 0U);
}

TEST_F(Input, FragmentsWaitForTwoMinutes) {
  mnp_.Deliver(Fragment(0, 8, true));
  PassSeconds(119);
  mnp_.Deliver(Fragment(8, 16, true));
  EXPECT_EQ(mnp_.LentFrames(), 2U);
  PassSeconds(1);
  EXPECT_EQ(mnp_.LentFrames(), 0U);
}

TEST_F(Input, AFloodOfFragmentsPushesOutTheOldest) {
  for (UINT16 id = 1; id <= 5000; ++id) mnp_.Deliver(Fragment(0, 8, true, id));
  EXPECT_LE(mnp_.LentFrames(), netquad::kMaxReassemblyWeight / 2048);
  mnp_.Deliver(Fragment(8, 9, false, 1));
  mnp_.Deliver(Fragment(8, 10, false, 4990));
  EXPECT_THAT(user_.ReadAll(), ElementsAre(Pattern(10)));
}

TEST_F(Input, ReceptionOutlivesErrorsAndABacklog) {
  mnp_.FailReceive();
  ASSERT_NE(mnp_.receive, nullptr);
  mnp_.fails_receives = true;
  mnp_.FailReceive();
  mnp_.fails_receives = false;

  // More than the stack would hold, if each took a frame of it.
  for (int i = 0; i < 20000; ++i) mnp_.Queue(EchoRequest());
  PassSeconds(1);
  EXPECT_THAT(mnp_.sent, SizeIs(20000));
}

TEST_F(Input, ReceptionOutlivesEachFailedAllocation) {
  bool has_failed = true;
  for (UINT16 nth = 1; has_failed; ++nth) {
    user_.ReadAll();
    mnp_.sent.clear();
    for (const Datagram& one : {Fragment(0, 8, true, nth), Fragment(8, 9, false, nth), EchoRequest(2000)})
      mnp_.Queue(one);
    const FailingAllocation failure(nth);
    user_.ip->Poll(user_.ip);
    ASSERT_NE(mnp_.receive, nullptr);
    has_failed = failure.HasFailed();
  }
  EXPECT_THAT(user_.ReadAll(), ElementsAre(Pattern(9)));
  EXPECT_THAT(mnp_.sent, SizeIs(2));
}

TEST_F(Input, AnEchoIsAnsweredFromTheAddressThatWasAsked) {
  const Ip4Address second(10, 0, 0, 3);
  const Ip4User other(link_, {.AcceptPromiscuous = true, .StationAddress = second, .SubnetMask = kMask});
  for (const auto& [asked, answering] :
       {std::pair{kHere, kHere}, {second, second}, {{10, 0, 0, 255}, kHere}, {{224, 0, 0, 1}, kHere}}) {
    const UINT8* request = mnp_.Deliver(EchoRequest(56, asked));
    ASSERT_THAT(mnp_.sent, SizeIs(1));
    EXPECT_EQ(mnp_.sent[0].tail, request);
    EXPECT_EQ(mnp_.sent[0].bytes[offsetof(EFI_IP4_HEADER, TimeToLive)], 64);
    const Datagram reply = TakeSent()[0];
    EXPECT_TRUE(reply.from == answering && reply.to == kPeer);
    EXPECT_EQ(reply.payload, WithChecksum(FromHex("00 00 0000 1234 0001") + Pattern(56)));
  }
  mnp_.Deliver(EchoRequest(56, kRouter));
  EXPECT_THAT(mnp_.sent, IsEmpty());
}

TEST_F(Input, RepliesThatCannotLeaveDoNotPileUp) {
  mnp_.accepts = 0;
  mnp_.Deliver(EchoRequest(4000));
  EXPECT_EQ(mnp_.LentFrames(), 0U);

  arp_.knows_everybody = false;
  Datagram request = EchoRequest();
  for (UINT32 i = 0; i < 3000; ++i) {
    request.from = Ip4Address(kPeer.Value() + i % 200);
    mnp_.Deliver(request);
  }
  EXPECT_LE(mnp_.LentFrames(), 1024U);
  arp_.EndRequests(false);
  EXPECT_EQ(mnp_.LentFrames(), 0U);
  mnp_.Deliver(request);
  EXPECT_THAT(arp_.requests, SizeIs(1));
}

TEST_F(Input, IcmpMessagesGoToThoseWhomTheyConcern) {
  const Ip4User ping(link_, {.DefaultProtocol = kIcmp, .UseDefaultAddress = true});
  const Ip4User udp(link_, {.DefaultProtocol = kUdp, .AcceptIcmpErrors = true, .UseDefaultAddress = true});
  const auto message = [](UINT8 type, size_t size, UINT8 about = kUdp) {
    Octets bytes = Octets{type, 0, 0, 0, 0, 0, 0, 0} + Octets(Datagram{.from = kHere, .to = kPeer, .protocol = about});
    bytes.resize(size);
    return WithChecksum(bytes);
  };
  const std::tuple<Octets, size_t, size_t> cases[] = {
      {message(0, 8), 1, 0},   {message(0, 7), 0, 0},   {FromHex("0000 0001 0000 0000"), 0, 0},
      {message(13, 20), 1, 0}, {message(14, 20), 0, 0}, {message(17, 28), 0, 0},
      {message(3, 28), 1, 1},  {message(3, 27), 0, 0},  {message(11, 28, 6), 1, 0},
      {message(5, 28), 0, 0},
  };
  for (const auto& [bytes, for_ping, for_udp] : cases) {
    mnp_.Deliver(Datagram{.protocol = kIcmp, .payload = bytes});
    EXPECT_THAT(ping.ReadAll(), SizeIs(for_ping)) << ToHex(bytes);
    EXPECT_THAT(udp.ReadAll(), SizeIs(for_udp)) << ToHex(bytes);
  }
  EXPECT_THAT(user_.ReadAll(), IsEmpty());

  Ip4Token token;
  udp.Receive(token);
  mnp_.Deliver(Datagram{.protocol = kIcmp, .payload = message(3, 28)});
  EXPECT_EQ(token.Status, EFI_ICMP_ERROR);
  gBS->SignalEvent(token.Packet.RxData->RecycleSignal);
}

TEST_F(Input, OnlyThePresentNextHopCanRedirect) {
  const Ip4Address better(10, 0, 0, 9);
  const auto redirect = [&](Ip4Address sender, Ip4Address gateway) {
    const Octets quoted = Datagram{.from = kHere, .to = kFarAway};
    const Octets message = WithChecksum(FromHex("05 01 0000") + BytesOf(gateway.Wire()) + quoted);
    mnp_.Deliver(Datagram{.from = sender, .protocol = kIcmp, .payload = message});
    return NextHop(user_, kFarAway);
  };
  EXPECT_EQ(NextHop(user_, kFarAway), kRouter);
  EXPECT_EQ(redirect(kPeer, better), kRouter);
  for (const Ip4Address impossible : {Ip4Address(10, 0, 1, 9), Ip4Address(10, 0, 0, 255), Ip4Address(10, 0, 0, 0),
                                      kHere, kIp4Broadcast, Ip4Address(224, 0, 0, 1)}) {
    EXPECT_EQ(redirect(kRouter, impossible), kRouter) << ToHex(BytesOf(impossible.Wire()));
  }
  EXPECT_EQ(redirect(kRouter, better), better);
  EXPECT_EQ(NextHop(user_, {8, 8, 4, 4}), kRouter);
}

}  // namespace

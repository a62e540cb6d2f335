/*
 * Sends datagrams through an IPv4 child on a fake link and checks which frames leave and how each
 * token ends. A token passes from the child to the ARP fake, which keeps requests pending while
 * knows_everybody is false, and on to the MNP fake, which records frames in sent and, under
 * holds_transmits, keeps them in held until CompleteTransmits. These switches act on later calls,
 * so they are set before the Transmit they concern. A refusal is a return value without a
 * completion; an accepted token reports its end through Status and completions.
 */
#include "tests/support/ip4_test.h"

namespace {

constexpr UINT16 kDontFragment = 0x4000;

class Transmit : public AddressedIp4Test {
 protected:
  Ip4User user_{link_, kUdpUser};
};

TEST_F(Transmit, ALongDatagramLeavesLastFragmentFirstFromTheUsersOwnBytes) {
  // This datagram only reveals the running identification; all fragments of the long one must
  // carry the next value.
  ASSERT_EQ(user_.Send(kPeer), EFI_SUCCESS);
  const auto id = static_cast<UINT16>(TakeSent()[0].id + 1);
  Ip4Transmit token(Pattern(4000));
  // Type 07 lacks the copy bit 0x80, so only the first fragment carries it. Type 94 has the bit
  // and goes into each one; the later fragments close the gap and fill up with zeros to eight
  // bytes.
  Octets options = FromHex("07 03 04  94 04 0000  01");
  token.data.OptionsBuffer = options.data();
  token.data.OptionsLength = 8;
  mnp_.holds_transmits = true;
  ASSERT_EQ(user_.Transmit(token), EFI_SUCCESS);

  // A 1500-byte packet less a 28-byte header leaves 1472 bytes of data, a multiple of 8, so 4000
  // bytes split at 1472 and 2944 with 1056 left over. The field is the offset / 8, plus 0x2000
  // while more follow: 2944 / 8 = 0x170, and 1472 / 8 = 0xB8 gives 0x20B8.
  const std::tuple<size_t, size_t, UINT16, const char*> expected[] = {{2944, 1056, 0x0170, "9404000001000000"},
                                                                      {1472, 1472, 0x20B8, "9404000001000000"},
                                                                      {0, 1472, 0x2000, "0703049404000001"}};
  ASSERT_THAT(mnp_.sent, SizeIs(3));
  for (size_t i = 0; const auto& [start, size, field, kept] : expected) {
    // Compares addresses, not contents: the frame points into the token's own buffer, which must
    // stay in place until completion.
    EXPECT_EQ(mnp_.sent[i].tail, &token.bytes[start]);
    const Datagram fragment = Datagram::Parse(mnp_.sent[i++].bytes);
    EXPECT_EQ(std::tuple(fragment.id, fragment.fragment, ToHex(fragment.options)), std::tuple(id, field, kept));
    EXPECT_EQ(fragment.payload, Pattern(size, start));
  }
  EXPECT_EQ(token.completions, 0);
  mnp_.CompleteTransmits();
  EXPECT_EQ(std::pair(token.completions, token.Status), (std::pair<int, EFI_STATUS>(1, EFI_SUCCESS)));
}

TEST_F(Transmit, ATokenIsCheckedAndARefusedOneIsNotSignalled) {
  struct Case {
    size_t size;
    EFI_STATUS status;
    Octets options{};
    std::optional<EFI_IP4_OVERRIDE_DATA> choices{};
  };
  // The limits on both sides: 65515 is 65535 less a 20-byte header, 40 is the option space of a
  // 60-byte header, and 1480 is what one 1500-byte packet carries. The source route 83 is 7 bytes
  // long, so a pointer of 8 lies beyond it.
  Case cases[] = {
      {0, EFI_INVALID_PARAMETER},
      {65515, EFI_SUCCESS},
      {65516, EFI_BAD_BUFFER_SIZE},
      {1, EFI_SUCCESS, Octets(40, 1)},
      {1, EFI_INVALID_PARAMETER, Octets(41, 1)},
      {1, EFI_SUCCESS, FromHex("83 07 04 0A000001")},
      {1, EFI_INVALID_PARAMETER, FromHex("83 07 08 0A000001")},
      {1480, EFI_SUCCESS, {}, {{.DoNotFragment = true}}},
      {1481, EFI_BAD_BUFFER_SIZE, {}, {{.DoNotFragment = true}}},
      {1, EFI_INVALID_PARAMETER, {}, {{.SourceAddress = {{224, 0, 0, 1}}}}},
      {1, EFI_INVALID_PARAMETER, {}, {{.SourceAddress = {{10, 0, 0, 255}}}}},
      {1, EFI_INVALID_PARAMETER, {}, {{.GatewayAddress = kFarAway}}},
  };
  for (Case& one : cases) {
    Ip4Transmit token(Pattern(one.size));
    token.data.OptionsBuffer = one.options.data();
    token.data.OptionsLength = static_cast<UINT32>(one.options.size());
    token.data.OverrideData = one.choices ? &*one.choices : nullptr;
    EXPECT_EQ(user_.Transmit(token), one.status) << "case " << &one - cases;
    // The bool compares as 1 or 0: one completion for an accepted token, none for a refused one.
    EXPECT_EQ(token.completions, one.status == EFI_SUCCESS);
  }
  Ip4Transmit uneven(Pattern(8));
  ++uneven.data.TotalDataLength;
  EXPECT_EQ(user_.Transmit(uneven), EFI_INVALID_PARAMETER);
}

TEST_F(Transmit, NothingLeavesForAnAddressThatIsNeverOnAWire) {
  for (const Ip4Address to : {Ip4Address(127, 0, 0, 1), Ip4Address(127, 1, 2, 3), Ip4Address(0, 1, 2, 3), Ip4Address(),
                              Ip4Address(240, 0, 0, 1), Ip4Address(254, 1, 2, 3)}) {
    Ip4Transmit token({7}, to);
    EXPECT_EQ(user_.Transmit(token), EFI_INVALID_PARAMETER) << std::hex << to.Value();
    EXPECT_EQ(token.completions, 0);
  }
  EXPECT_THAT(mnp_.sent, IsEmpty());
  EXPECT_EQ(NextHop(user_, kIp4Broadcast), kIp4Broadcast);
  EXPECT_EQ(NextHop(user_, Ip4Address(126, 1, 2, 3)), kRouter);
}

// The settings take a gateway of 127.0.0.1, and one that the mask makes the subnet's broadcast address, but neither is
// asked for on the link.
TEST_F(Transmit, NothingLeavesThroughAGatewayThatIsNoHostOnTheLink) {
  // With ARP silent, a request for either gateway would stay visible in the fake's list.
  arp_.knows_everybody = false;
  const Ip4Address gateways[] = {Ip4Address(127, 0, 0, 1), Ip4Address(10, 0, 0, 255)};
  Ip4Transmit tokens[] = {Ip4Transmit({7}, kFarAway), Ip4Transmit({7}, kFarAway)};
  for (size_t i = 0; i < std::size(gateways); ++i) {
    ASSERT_EQ(SetGateway(gateways[i]), EFI_SUCCESS);
    EXPECT_EQ(user_.Transmit(tokens[i]), EFI_INVALID_PARAMETER) << std::hex << gateways[i].Value();
    EXPECT_EQ(tokens[i].completions, 0);
  }
  EXPECT_THAT(arp_.requests, IsEmpty()) << "asked who has it";
  arp_.EndRequests(false);
  EXPECT_THAT(mnp_.sent, IsEmpty());
  arp_.knows_everybody = true;
  EXPECT_EQ(NextHop(user_, kPeer), kPeer);
}

TEST_F(Transmit, AnOverrideChoosesTheHeaderAndTheGateway) {
  Ip4Transmit token({7}, kFarAway);
  // In the expected header these appear as TOS 10, flags 4000, TTL 03, protocol 63 (99) and source
  // 01020304. The length 0015 is 20 + 1; the dots stand for the identification and the checksum.
  // The frame goes to kPeer's MAC although the destination is 8.8.8.8.
  EFI_IP4_OVERRIDE_DATA choices{Ip4Address(1, 2, 3, 4), kPeer, 99, 0x10, 3, true};
  token.data.OverrideData = &choices;
  ASSERT_EQ(user_.Transmit(token), EFI_SUCCESS);
  EXPECT_EQ(mnp_.sent.at(0).destination, FakeArp::MacOf(kPeer));
  EXPECT_THAT(ToHex(mnp_.sent[0].bytes), testing::MatchesRegex("45100015....40000363....010203040808080807"));
}

TEST_F(Transmit, ARawDatagramKeepsItsHeaderIfThatIsSound) {
  const Ip4User raw(link_, {.UseDefaultAddress = true, .RawData = true});
  const auto datagram = [](UINT16 flags, const char* options, size_t size) -> Octets {
    return Datagram{kHere, kPeer, 99, 77, flags, FromHex(options), Pattern(size)};
  };
  const Octets good = datagram(kDontFragment, "94040000", 8);
  // The good header is 24 bytes with its option, so 23 bytes cut it short, and 19 are fewer than
  // the smallest header. A first byte of 0x44 claims four words, 16 bytes. 20 + 1461 makes 1481,
  // one more than 1480.
  const std::pair<Octets, EFI_STATUS> cases[] = {
      {good, EFI_SUCCESS},
      {datagram(kDontFragment, "", 0), EFI_SUCCESS},
      {datagram(0, "", 8), EFI_INVALID_PARAMETER},
      {datagram(kDontFragment, "44000000", 8), EFI_INVALID_PARAMETER},
      {datagram(kDontFragment, "", 1461), EFI_BAD_BUFFER_SIZE},
      {Octets(good.begin(), good.begin() + 23), EFI_INVALID_PARAMETER},
      {Octets(good.begin(), good.begin() + 19), EFI_INVALID_PARAMETER},
      {Octets{0x44} + ByteSpan(good).subspan(1), EFI_INVALID_PARAMETER},
  };
  for (const auto& [bytes, status] : cases) {
    Ip4Transmit token(bytes);
    EXPECT_EQ(raw.Transmit(token), status) << ToHex(bytes);
    if (status == EFI_SUCCESS) EXPECT_EQ(mnp_.sent.back().bytes, bytes);
  }
}

TEST_F(Transmit, BroadcastsAndGroupsNeedNeitherAnAddressNorArp) {
  arp_.knows_everybody = false;
  const Ip4User unaddressed(link_, {});
  // Only the unicast needs a source address, so this send adds no frame to the four compared
  // below.
  EXPECT_EQ(unaddressed.Send(kPeer), EFI_NO_MAPPING);
  EXPECT_EQ(unaddressed.Send(kIp4Broadcast), EFI_SUCCESS);
  EXPECT_EQ(unaddressed.Send({224, 0, 0, 1}), EFI_SUCCESS);
  EXPECT_EQ(user_.Send({10, 0, 0, 255}), EFI_SUCCESS);
  EXPECT_EQ(user_.Send({10, 255, 255, 255}), EFI_SUCCESS);
  std::string macs;
  for (const auto& frame : mnp_.sent) macs += ToHex(BytesAt(&frame.destination, 6)) + " ";
  EXPECT_EQ(macs, "FFFFFFFFFFFF 01005E000001 FFFFFFFFFFFF FFFFFFFFFFFF ");
}

TEST_F(Transmit, FramesWaitForArpInOrder) {
  arp_.knows_everybody = false;
  Ip4Transmit first({1}), second({2}), elsewhere({3}, kRouter);
  for (Ip4Transmit* token : {&first, &second, &elsewhere}) EXPECT_EQ(user_.Transmit(*token), EFI_SUCCESS);
  EXPECT_EQ(user_.Transmit(first), EFI_ACCESS_DENIED);
  // One request for each next hop: first and second share the one for kPeer, and elsewhere has its
  // own, which goes away when it is cancelled.
  EXPECT_THAT(arp_.requests, SizeIs(2));
  EXPECT_EQ(user_.Cancel(elsewhere), EFI_SUCCESS);
  EXPECT_EQ(user_.Cancel(elsewhere), EFI_NOT_FOUND);
  EXPECT_EQ(elsewhere.Status, EFI_ABORTED);
  EXPECT_THAT(arp_.requests, SizeIs(1));

  // The answer releases both waiting frames in order, but only one is taken, so the second token
  // ends with the error of the refusal.
  mnp_.accepts = 1;
  arp_.EndRequests(true);
  EXPECT_EQ(mnp_.sent.at(0).destination, FakeArp::MacOf(kPeer));
  EXPECT_EQ(std::pair(first.Status, second.Status), (std::pair<EFI_STATUS, EFI_STATUS>(EFI_SUCCESS, EFI_NO_MEDIA)));
  user_.Transmit(first);
  arp_.EndRequests(false);
  EXPECT_EQ(first.Status, EFI_NO_MAPPING);
}

TEST_F(Transmit, ADatagramThatIsRefusedHalfWayIsTakenBack) {
  mnp_.holds_transmits = true;
  Ip4Transmit token(Pattern(4000));
  // The datagram makes three fragments, so the refusal falls on the second and then on the third.
  // Those already accepted must be cancelled, and the token, never signalled, can be used again.
  for (const size_t accepted : {1, 2}) {
    mnp_.accepts = accepted;
    EXPECT_EQ(user_.Transmit(token), EFI_NO_MEDIA);
    EXPECT_THAT(mnp_.held, IsEmpty());
  }
  EXPECT_EQ(token.completions, 0);
}

TEST_F(Transmit, ALostFragmentFailsTheDatagram) {
  mnp_.holds_transmits = true;
  Ip4Transmit token(Pattern(4000));
  user_.Transmit(token);
  FakeMnp::Token* lost = mnp_.held[0];
  // Taken out of the list first, or CompleteTransmits would complete it a second time. The later
  // successes of the other fragments must not hide its error.
  std::erase(mnp_.held, lost);
  lost->Status = EFI_DEVICE_ERROR;
  board::SignalAndDispatch(lost->Event);
  mnp_.CompleteTransmits();
  EXPECT_EQ(token.Status, EFI_DEVICE_ERROR);
}

TEST_F(Transmit, ATransmitWithATimeLimitIsGivenUp) {
  // In microseconds, just over one second: the token must outlive the first second and be given up
  // in the next.
  const Ip4User hasty(link_, {.UseDefaultAddress = true, .TransmitTimeout = 1'000'001});
  mnp_.holds_transmits = true;
  Ip4Transmit limited({1}), unlimited({2});
  hasty.Transmit(limited);
  user_.Transmit(unlimited);
  PassSeconds(1);
  EXPECT_EQ(limited.completions, 0);
  PassSeconds(1);
  EXPECT_EQ(std::pair(limited.Status, unlimited.Status),
            (std::pair<EFI_STATUS, EFI_STATUS>(EFI_ABORTED, EFI_NOT_READY)));
  mnp_.CompleteTransmits();
}

TEST_F(Transmit, AUserMayDestroyItsChildWhenItHearsOfAToken) {
  Ip4Transmit token(Pattern(4000));
  // Runs while the token is being signalled, inside Transmit, so nothing of the child may be
  // touched after the signal.
  token.work = [this] { EXPECT_TRUE(user_.child.Close()); };
  EXPECT_EQ(user_.Transmit(token), EFI_SUCCESS);
  EXPECT_FALSE(user_.child);

  Ip4User other(link_, kUdpUser);
  Ip4Transmit first({1}), second({2});
  // The child closes while the second token still waits behind the first, which must end it as
  // aborted.
  first.work = [&] { EXPECT_TRUE(other.child.Close()); };
  arp_.knows_everybody = false;
  other.Transmit(first);
  other.Transmit(second);
  arp_.EndRequests(true);
  EXPECT_EQ(std::pair(first.Status, second.Status), (std::pair<EFI_STATUS, EFI_STATUS>(EFI_SUCCESS, EFI_ABORTED)));
}

TEST_F(Transmit, WithoutMemoryNothingStaysPending) {
  arp_.knows_everybody = false;
  user_.Send(kPeer);
  Ip4Transmit token(Pattern(4000));
  ExpectCleanFailureOfEachAllocation([&]() -> Result<void> {
    TRY(user_.Transmit(token));
    arp_.EndRequests(true);
    return token.Status;
  });
  // The same token serves each run, so a single completion means that the runs short of memory
  // failed without signalling it.
  EXPECT_EQ(token.completions, 1);
}

}  // namespace

#include "lib/services/driver_model.h"
#include "netquad/component_name.h"
#include "tests/support/ip4_test.h"

namespace {

using Child = AddressedIp4Test;

TEST_F(Child, ItsOwnAddressMustBeAHosts) {
  const std::tuple<Ip4Address, Ip4Address, bool> cases[] = {
      {{}, {}, true},
      {{192, 168, 1, 1}, kMask, true},
      {{}, kMask, false},
      {{192, 168, 1, 1}, {}, false},
      {{192, 168, 1, 0}, kMask, false},
      {{192, 168, 1, 255}, kMask, false},
      {{192, 168, 1, 255}, Ip4Address::Mask(16), true},
      {{192, 168, 1, 1}, {255, 0, 255, 0}, false},
      {{224, 0, 0, 1}, kMask, false},
  };
  for (const auto& [address, mask, is_good] : cases) {
    const Ip4User user(link_, {.StationAddress = address, .SubnetMask = mask});
    EXPECT_EQ(user.status, is_good ? EFI_SUCCESS : EFI_INVALID_PARAMETER) << std::hex << address.Value();
  }
}

// Both make the interface through one operation, which tells them the cause.
TEST_F(Child, AnAddressThatArpRefusesIsADeviceErrorHereAndItsCauseToTheConfiguration) {
  arp_.configure_status = EFI_ACCESS_DENIED;
  const Ip4User user(link_, {.StationAddress = kPeer, .SubnetMask = kMask});
  EXPECT_EQ(user.status, EFI_DEVICE_ERROR);
  EXPECT_EQ(SetAddress(link_, kPeer), EFI_ACCESS_DENIED);
  arp_.configure_status = EFI_SUCCESS;
  const Ip4User again(link_, {.StationAddress = kPeer, .SubnetMask = kMask});
  EXPECT_EQ(again.status, EFI_SUCCESS);
}

TEST_F(Child, ConfiguringAgainChangesOnlyTheFiltersAndCancelsTheTokens) {
  const Ip4User user(link_);
  Ip4Token token;
  EXPECT_EQ(user.Receive(token), EFI_NOT_STARTED);
  EXPECT_EQ(user.ip->Poll(user.ip), EFI_NOT_STARTED);
  ASSERT_EQ(user.Configure({.StationAddress = kPeer, .SubnetMask = kMask}), EFI_SUCCESS);
  user.Receive(token);
  EXPECT_EQ(user.Receive(token), EFI_ACCESS_DENIED);
  EXPECT_EQ(user.Configure(kUdpUser), EFI_ALREADY_STARTED);
  EXPECT_EQ(user.Configure({.StationAddress = kRouter, .SubnetMask = kMask}), EFI_ALREADY_STARTED);
  EXPECT_EQ(user.Configure({.AcceptPromiscuous = true, .StationAddress = kPeer, .SubnetMask = kMask}), EFI_SUCCESS);
  EXPECT_EQ(token.Status, EFI_ABORTED);
  EXPECT_TRUE(mnp_.config.EnablePromiscuousReceive);

  // A user that hands each token in again can still be reset.
  token.work = [&] { user.Receive(token); };
  user.Receive(token);
  EXPECT_EQ(user.ip->Configure(user.ip, nullptr), EFI_SUCCESS);
  EXPECT_FALSE(mnp_.config.EnablePromiscuousReceive);
  EXPECT_THAT(arp_.service.children, SizeIs(1));
}

TEST_F(Child, EachGetsWhatItsFiltersLetThrough) {
  const Ip4Address second(10, 0, 0, 3);
  const Datagram datagrams[] = {
      {.payload = {'u'}},
      {.protocol = 6, .payload = {'t'}},
      {.to = {10, 0, 0, 255}, .payload = {'s'}},
      {.to = kIp4Broadcast, .payload = {'b'}},
      {.to = {224, 0, 0, 1}, .payload = {'m'}},
      {.to = second, .payload = {'2'}},
      {.to = kFarAway, .payload = {'f'}},
  };
  const std::pair<EFI_IP4_CONFIG_DATA, std::string> cases[] = {
      {kUdpUser, "u"},
      {{.AcceptAnyProtocol = true, .AcceptBroadcast = true, .UseDefaultAddress = true}, "utsb"},
      {{.DefaultProtocol = kUdp, .StationAddress = second, .SubnetMask = kMask}, "2"},
      {{.DefaultProtocol = kUdp}, "usbm"},
      {{.AcceptPromiscuous = true, .UseDefaultAddress = true}, "utsbm2f"},
      {{.AcceptAnyProtocol = true, .UseDefaultAddress = true, .ReceiveTimeout = UINT32_MAX}, ""},
  };
  for (const auto& [config, expected] : cases) {
    const Ip4User user(link_, config);
    for (const Datagram& datagram : datagrams) mnp_.Deliver(datagram);
    std::string got;
    for (const Octets& payload : user.ReadAll()) got += static_cast<char>(payload[0]);
    EXPECT_EQ(got, expected);
  }
}

TEST_F(Child, OnlyADatagramThatIsSharedIsCopied) {
  const Ip4User first(link_, kUdpUser), second(link_, kUdpUser);
  Ip4Token tokens[2];
  first.Receive(tokens[0]);
  second.Receive(tokens[1]);
  const Octets frame = Datagram{.options = FromHex("94040000"), .payload = Pattern(9)};
  const UINT8* place = mnp_.Deliver(frame);
  for (const Ip4Token& token : tokens) {
    const EFI_IP4_RECEIVE_DATA& data = *token.Packet.RxData;
    EXPECT_EQ(data.FragmentTable[0].FragmentBuffer == place + 24, &token == &tokens[1]);
    EXPECT_EQ(Octets{} + BytesAt(data.Header, data.HeaderLength) + PayloadOf(data), frame);
    EXPECT_EQ(ToHex(BytesAt(data.Options, data.OptionsLength)), "94040000");
    gBS->SignalEvent(data.RecycleSignal);
  }
}

TEST_F(Child, ARawOneGetsTheHeaderOfTheWholeDatagram) {
  const Ip4User raw(link_, {.DefaultProtocol = kUdp, .UseDefaultAddress = true, .RawData = true});
  const Octets whole = Datagram{.options = FromHex("94040000"), .payload = Pattern(9)};
  mnp_.Deliver(whole);
  mnp_.Deliver(Datagram{.fragment = 0x2000, .options = FromHex("94040000"), .payload = Pattern(8)});
  mnp_.Deliver(Datagram{.fragment = 1, .payload = {8}});
  EXPECT_THAT(raw.ReadAll(), ElementsAre(whole, whole));
}

TEST_F(Child, WhatItDoesNotReadIsBoundedInTimeAndSize) {
  const Ip4User user(link_, {.DefaultProtocol = kUdp, .UseDefaultAddress = true, .ReceiveTimeout = 2'000'000});
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 1000; ++i) mnp_.Deliver(Datagram{.payload = {1}});
    PassSeconds(1);
    EXPECT_EQ(mnp_.LentFrames(), 512U);
    PassSeconds(1);
    EXPECT_EQ(mnp_.LentFrames(), 0U);
  }
}

TEST_F(Child, AReceiveRefusedForWantOfMemoryIsNotKeptAndTheDatagramWaits) {
  const Ip4User user(link_, kUdpUser);
  mnp_.Deliver(Datagram{.payload = {1}});
  Ip4Token token;
  EFI_STATUS status = EFI_OUT_OF_RESOURCES;
  for (size_t nth = 1; status == EFI_OUT_OF_RESOURCES; ++nth) {
    const FailingAllocation failure(nth);
    status = user.Receive(token);
    if (status != EFI_SUCCESS) EXPECT_EQ(user.Cancel(token), EFI_NOT_FOUND);
  }
  ASSERT_EQ(std::pair(status, token.completions), (std::pair<EFI_STATUS, int>(EFI_SUCCESS, 1)));
  EXPECT_EQ(PayloadOf(*token.Packet.RxData), Octets{1});
  gBS->SignalEvent(token.Packet.RxData->RecycleSignal);
}

TEST_F(Child, ADatagramInItsUsersHandsOutlivesItAndKeepsTheDriver) {
  Ip4User user(link_, kUdpUser);
  Ip4Token token;
  user.Receive(token);
  mnp_.Deliver(Datagram{.payload = {1}});
  mnp_.Deliver(Datagram{.payload = {2}});
  EXPECT_TRUE(user.child.Close());
  EXPECT_EQ(mnp_.LentFrames(), 1U);
  EXPECT_FALSE(gImage.unload());
  EXPECT_EQ(PayloadOf(*token.Packet.RxData), Octets{1});
  gBS->SignalEvent(token.Packet.RxData->RecycleSignal);
}

TEST_F(Child, DisconnectingEndsAllThatIsUnderWay) {
  const Ip4User user(link_, kUdpUser), own(link_, {.StationAddress = kPeer, .SubnetMask = kMask});
  Ip4Transmit sent(Pattern(4000)), waiting({1}, kRouter);
  Ip4Token receive;
  mnp_.holds_transmits = true;
  user.Groups(true, {{239, 1, 1, 1}});
  user.Transmit(sent);
  mnp_.Deliver(EchoRequest());
  arp_.knows_everybody = false;
  own.Transmit(waiting);
  own.Receive(receive);
  for (const Datagram& one : {EchoRequest(), Datagram{.payload = {1}}, Datagram{.fragment = 1, .payload = {1}}}) {
    mnp_.Deliver(one);
  }

  EXPECT_EQ(Connect(), EFI_NOT_FOUND);
  EXPECT_EQ(Disconnect(), EFI_SUCCESS);
  EXPECT_THAT((std::array{sent.Status, waiting.Status, receive.Status}), testing::Each(EFI_ABORTED));
  EXPECT_FALSE(HasProtocol(link_.Handle(), EFI_IP4_CONFIG2_PROTOCOL_GUID));
}

TEST_F(Child, LosingArpTakesTheAddressAndItsUsers) {
  const Ip4User user(link_, kUdpUser), unaddressed(link_, {});
  EXPECT_EQ(gBS->DisconnectController(*arp_.service.children.begin(), nullptr, nullptr), EFI_SUCCESS);
  EXPECT_THAT(*HandlesWith(EFI_IP4_PROTOCOL_GUID), ElementsAre(unaddressed.child.Handle()));
  EXPECT_THAT(arp_.service.children, IsEmpty());
  EXPECT_EQ(SetAddress(link_, kHere), EFI_SUCCESS);
  mnp_.Deliver(EchoRequest());
  EXPECT_THAT(mnp_.sent, SizeIs(1));
}

TEST_F(Child, ADriverThatUsesItIsStoppedFirstAndMayRefuse) {
  static Ip4User* user;
  static EFI_STATUS answer;
  static EFI_DRIVER_BINDING_PROTOCOL upper{
      .Supported = [](auto*, EFI_HANDLE, auto*) EFIAPI -> EFI_STATUS { return EFI_UNSUPPORTED; },
      .Stop =
          [](EFI_DRIVER_BINDING_PROTOCOL* self, EFI_HANDLE child, UINTN, const EFI_HANDLE*) EFIAPI {
            if (answer != EFI_SUCCESS) return answer;
            gBS->CloseProtocol(child, &EFI_IP4_PROTOCOL_GUID, self->DriverBindingHandle, child);
            return user->child.Close().Status();
          }};
  Ip4User held(link_, kUdpUser);
  user = &held;
  const InstalledProtocol installed = *InstallProtocol(nullptr, upper);
  upper.DriverBindingHandle = installed.Handle();
  const EFI_HANDLE child = held.child.Handle();
  const auto use = OpenProtocol<EFI_IP4_PROTOCOL>(child, installed.Handle(), child, EFI_OPEN_PROTOCOL_BY_DRIVER);

  answer = EFI_DEVICE_ERROR;
  EXPECT_NE(Disconnect(), EFI_SUCCESS);
  EXPECT_EQ(held.Send(kPeer), EFI_SUCCESS);
  answer = EFI_SUCCESS;
  EXPECT_EQ(Disconnect(), EFI_SUCCESS);
  EXPECT_FALSE(held.child);
}

TEST_F(Child, ItBelongsToItsOwnServiceWhichMindsAVlanTag) {
  FakeLink tagged(1, 100);
  ASSERT_EQ(gBS->ConnectController(tagged.Handle(), nullptr, nullptr, false), EFI_SUCCESS);
  const Ip4User user(tagged, {.StationAddress = kPeer, .SubnetMask = kMask});
  EFI_IP4_MODE_DATA mode;
  user.ip->GetModeData(user.ip, &mode, nullptr, nullptr);
  EXPECT_EQ(mode.MaxPacketSize, 1476U);
  const EFI_HANDLE child = user.child.Handle();
  EXPECT_EQ(NetServiceChildDestroy(link_.Handle(), gImageHandle, EFI_IP4_SERVICE_BINDING_PROTOCOL_GUID, child).Status(),
            EFI_INVALID_PARAMETER);

  const EFI_HANDLE parent = *tagged.mnp.service.children.begin();
  const CHAR16* name = u"";
  netquad::gComponentName2.GetControllerName(&netquad::gComponentName2, parent, child, "en", &name);
  EXPECT_EQ(TextView(name), u"IPv4 (SrcIP=10.0.0.7)");
  EXPECT_EQ(gBS->DisconnectController(parent, nullptr, nullptr), EFI_SUCCESS);
}

TEST_F(Child, WithoutMemoryAStartOrAConfigurationLeavesNothing) {
  ASSERT_EQ(Disconnect(), EFI_SUCCESS);
  auto* binding = *HandleProtocol<EFI_DRIVER_BINDING_PROTOCOL>(gImageHandle);
  bool has_failed = true;
  for (size_t nth = 1; has_failed && !HasFailure(); ++nth) {
    SCOPED_TRACE(nth);
    const LeakCheck leak_check;
    {
      const FailingAllocation failure(nth);
      if (binding->Start(binding, link_.Handle(), nullptr) == EFI_SUCCESS) {
        const EFI_IP4_CONFIG_DATA config{.StationAddress = kPeer, .SubnetMask = kMask};
        if (auto child = Service<EFI_IP4_PROTOCOL>::Open(link_.Handle())) (*child)->Configure(child->Get(), &config);
      }
      has_failed = failure.HasFailed();
    }
    if (!mnp_.service.children.empty()) EXPECT_EQ(Disconnect(), EFI_SUCCESS);
  }
}

}  // namespace

/*
 * Drives the configuration protocol of a fake link and compares its items, the stored variable and
 * the way children send. Set and Get go through the protocol in hex, Stored shows the variable as
 * bytes, and RestartWith plants a variable for the driver to read when it connects. DHCP runs
 * against a fake that has to be offered first and then grants a lease on demand. Status codes
 * alone prove little here, so the tests also look at what is left in force and in the variable.
 */
#include "lib/base/probe.h"
#include "tests/support/ip4_test.h"
#include "tests/support/variables.h"

namespace {

constexpr auto kPolicy = Ip4Config2DataTypePolicy;
constexpr auto kManual = Ip4Config2DataTypeManualAddress;
constexpr auto kGateways = Ip4Config2DataTypeGateway;
constexpr auto kDns = Ip4Config2DataTypeDnsServer;
constexpr const CHAR16* kVariable = u"0200000000AB";

Result<Bytes> GetItem(const FakeLink& link, EFI_IP4_CONFIG2_DATA_TYPE type) {
  auto* config = *HandleProtocol<EFI_IP4_CONFIG2_PROTOCOL>(link.Handle());
  return ProbeAndFetch([&](UINTN* size, UINT8* data) { return config->GetData(config, type, size, data); });
}

class Config : public Ip4Test {
 protected:
  EFI_STATUS Set(EFI_IP4_CONFIG2_DATA_TYPE type, const char* hex) { return SetItem(link_, type, FromHex(hex)); }
  // An item that isn't set reads as an empty string, so in the joined comparisons below it simply
  // leaves no digits.
  std::string Get(EFI_IP4_CONFIG2_DATA_TYPE type) { return ToHex(GetItem(link_, type).ValueOr({})); }
  // Reads only the record at the front of the buffer and leaves the routes behind it.
  Ip4Address Address() {
    return ReadAt<EFI_IP4_CONFIG2_INTERFACE_INFO>(*GetItem(link_, Ip4Config2DataTypeInterfaceInfo))->StationAddress;
  }
  static std::string Stored() { return VariableAsHex(kVariable, EFI_IP4_CONFIG2_PROTOCOL_GUID); }
  // The variable is swapped while the driver is disconnected, so that the next start reads it and
  // nothing running overwrites it.
  void RestartWith(const Octets& variable) {
    ASSERT_EQ(Disconnect(), EFI_SUCCESS);
    PutVariable(kVariable, ToHex(variable), EFI_IP4_CONFIG2_PROTOCOL_GUID, kStoredBootVariable);
    ASSERT_EQ(Connect(), EFI_SUCCESS);
  }
  void OfferDhcp() { dhcp_.service.Install(link_.Handle()); }
  // A second passes in each state, so that the driver sees the cable gone before it is back.
  void Replug() {
    for (const bool is_present : {false, true}) {
      mnp_.mode.MediaPresent = is_present;
      PassSeconds(1);
    }
  }

  FakeDhcp& dhcp_ = link_.dhcp;
};

TEST_F(Config, TheSettingsAreStoredAndComeBack) {
  // Little-endian: checksum FFE9, one record, then its offset 0x10, size 4 and type 1, and last
  // the static policy as four zero bytes. The other words add up to 1 + 0x10 + 4 + 1 = 0x16, whose
  // complement is FFE9.
  const std::string fresh =
      "E9FF0100"
      "100000000400000001000000"
      "00000000";
  EXPECT_EQ(Stored(), fresh);
  Set(kManual, "0A000002 FFFFFF00");
  Set(kGateways, "0A000001");
  Set(kDns, "08080808 09090909");
  // Four records of 12 bytes after a 4-byte head end at 52 = 0x34, where the data begins. It lies
  // in reverse order of the records: the DNS servers at 0x34, the gateway at 0x3C, the address at
  // 0x40 and the policy at 0x48.
  Octets variable = WithChecksum(FromHex("0000 0400  4800 0000 04000000 01000000  4000 0000 08000000 02000000"
                                         "3C00 0000 04000000 03000000  3400 0000 08000000 04000000"
                                         "08080808 09090909  0A000001  0A000002 FFFFFF00  00000000"),
                                 0);
  EXPECT_EQ(Stored(), ToHex(variable));
  RestartWith(variable);
  EXPECT_EQ(NextHop(Ip4User(link_, kUdpUser), kFarAway), kRouter);
  EXPECT_EQ(Get(kDns), "0808080809090909");

  // One flipped bit breaks the checksum, so the whole variable is dropped and a fresh one written.
  variable.back() ^= 1;
  RestartWith(variable);
  EXPECT_EQ(Stored(), fresh);
  EXPECT_EQ(Address(), Ip4Address());
}

TEST_F(Config, StoredRecordsThatMakeNoSenseArePassedOver) {
  RestartWith(WithChecksum(FromHex("0000 0200  1C00 0000 04000000 01000000  2000 0000 04000000 04000000"
                                   "01000000 08080808"),
                           0));
  EXPECT_EQ(Get(kPolicy) + Get(kDns), "01000000");

  // The count claims 65535 records where five stand. The address is a group's, the gateways' size
  // runs past the end, type 5 doesn't exist and the policy reads 0x08080808. Only the DNS record,
  // which shares its bytes with that policy, is good.
  RestartWith(WithChecksum(FromHex("0000 FFFF  4000 0000 08000000 02000000  4800 0000 FFFFFFFF 03000000"
                                   "4800 0000 04000000 05000000  4800 0000 04000000 01000000"
                                   "4800 0000 04000000 04000000  E0000001 FFFFFF00 08080808"),
                           0));
  EXPECT_EQ(Get(kPolicy) + Get(kManual) + Get(kGateways) + Get(kDns), "0000000008080808");
}

TEST_F(Config, AStoredAddressThatCannotBeHadNowLeavesTheInterfaceToBeSetAgain) {
  // Makes the address fail when it is applied, not when it is checked.
  arp_.configure_status = EFI_DEVICE_ERROR;
  RestartWith(WithChecksum(FromHex("0000 0200  2400 0000 04000000 01000000  1C00 0000 08000000 02000000"
                                   "0A000002 FFFFFF00  00000000"),
                           0));
  EXPECT_EQ(Address(), Ip4Address());
  arp_.configure_status = EFI_SUCCESS;
  EXPECT_EQ(SetAddress(link_, kHere), EFI_SUCCESS);
  EXPECT_EQ(Address(), kHere);
}

TEST_F(Config, AStoredAddressThatASetWouldRefuseIsRefusedWhole) {
  RestartWith(WithChecksum(FromHex("0000 0200  2400 0000 04000000 01000000  1C00 0000 08000000 02000000"
                                   "00000000 FFFFFF00  00000000"),
                           0));
  EXPECT_EQ(Get(kPolicy) + Get(kManual), "00000000");
  const Bytes info = *GetItem(link_, Ip4Config2DataTypeInterfaceInfo);
  // The size is that of the record alone, so no route was left behind by the refused address.
  EXPECT_EQ(info.size(), sizeof(EFI_IP4_CONFIG2_INTERFACE_INFO)) << "no route";
  EXPECT_EQ(ReadAt<EFI_IP4_CONFIG2_INTERFACE_INFO>(info)->SubnetMask, Ip4Address());
}

TEST_F(Config, ARefusedValueChangesNothing) {
  Set(kManual, "0A000002 FFFFFF00  0B000002 FF000000");
  Set(kDns, "08080808 09090909");
  const std::string stored = Stored();
  // Each case runs against the settings made above. The two that succeed change nothing: the
  // policy is static already, and the DNS servers are the same in another order.
  const std::tuple<UINT32, const char*, EFI_STATUS> cases[] = {
      {0, "00", EFI_WRITE_PROTECTED},
      {5, "00", EFI_UNSUPPORTED},
      {kPolicy, "00", EFI_BAD_BUFFER_SIZE},
      {kPolicy, "02000000", EFI_INVALID_PARAMETER},
      {kPolicy, "00000000", EFI_SUCCESS},
      {kManual, "0A000003", EFI_BAD_BUFFER_SIZE},
      {kManual, "E0000001 FFFFFF00", EFI_INVALID_PARAMETER},
      {kManual, "0A000003 FF00FF00", EFI_INVALID_PARAMETER},
      {kManual, "00000000 FFFFFF00", EFI_INVALID_PARAMETER},
      {kManual, "0A0000FF FFFFFF00", EFI_INVALID_PARAMETER},
      {kManual, "00010203 FF000000", EFI_INVALID_PARAMETER},
      {kManual, "0A000003 FFFFFF00", EFI_DEVICE_ERROR},
      {kGateways, "00000000", EFI_INVALID_PARAMETER},
      {kGateways, "0A000001 0A000001", EFI_INVALID_PARAMETER},
      {kGateways, "00010203", EFI_INVALID_PARAMETER},
      {kDns, "00010203", EFI_INVALID_PARAMETER},
      {kDns, "08080808 FFFFFFFF", EFI_INVALID_PARAMETER},
      {kDns, "09090909 08080808", EFI_SUCCESS},
  };
  arp_.configure_status = EFI_DEVICE_ERROR;
  for (const auto& [type, hex, status] : cases) EXPECT_EQ(Set(EFI_IP4_CONFIG2_DATA_TYPE{type}, hex), status) << hex;
  EXPECT_EQ(Stored(), stored);
  EXPECT_EQ(Get(kManual) + Get(kGateways) + Get(kDns), "0A000002FFFFFF000B000002FF0000000808080809090909");
  EXPECT_EQ(Address(), kHere);
}

TEST_F(Config, AFailureToStoreIsReportedAndMadeUpFor) {
  const std::string before = Stored();
  {
    const ProtectedVariable locked(kVariable);
    EXPECT_EQ(Set(kDns, "08080808"), EFI_WRITE_PROTECTED);
  }
  // The value is in force already, so this set is no change; it writes because the variable lags
  // behind.
  EXPECT_EQ(Set(kDns, "08080808"), EFI_SUCCESS);
  EXPECT_NE(Stored(), before);
}

TEST_F(Config, ChildrenFollowTheDefaultAddressAndItsGateway) {
  OfferDhcp();
  const Ip4User user(link_, kUdpUser);
  EXPECT_EQ(user.status, EFI_NO_MAPPING);
  EXPECT_EQ(user.Send(kPeer), EFI_NO_MAPPING);
  // A child that uses the default address sets off an exchange by itself; the manual address below
  // must end it, or its lease would take over.
  EXPECT_NE(dhcp_.completion, nullptr) << "even under the static policy";
  SetAddress(link_, kHere);
  EXPECT_EQ(dhcp_.completion, nullptr);
  // There is an address but no gateway yet, so nothing leads beyond the subnet.
  EXPECT_EQ(user.Send(kFarAway), EFI_NOT_FOUND);
  const Ip4User own(link_, {.StationAddress = kHere, .SubnetMask = kMask});
  for (const Ip4Address gateway : {kPeer, kRouter}) {
    SetGateway(gateway);
    EXPECT_EQ(NextHop(user, kFarAway), gateway);
    // A child with its own address has no gateway of its own here and follows the default one.
    EXPECT_EQ(NextHop(own, kFarAway), gateway);
  }

  const Ip4Address moved(10, 0, 0, 3);
  SetAddress(link_, moved);
  // Only the child on the default address sends from the new one. Both still reach the router,
  // since the new route table is built from the gateway item.
  for (const auto& [sender, source] : {std::pair{&user, moved}, {&own, kHere}}) {
    EXPECT_EQ(NextHop(*sender, kFarAway), kRouter);
    EXPECT_EQ(TakeSent().back().from, source);
  }
}

TEST_F(Config, DhcpTakesThePlaceOfTheManualSettings) {
  Set(kManual, "0A000009 FFFFFF00");
  Set(kGateways, "0A000007");
  const Ip4User user(link_, kUdpUser);
  auto* config = *HandleProtocol<EFI_IP4_CONFIG2_PROTOCOL>(link_.Handle());
  Ip4Token changed;
  EXPECT_EQ(config->RegisterDataNotify(config, kGateways, changed.Event), EFI_SUCCESS);
  EXPECT_EQ(config->RegisterDataNotify(config, kGateways, changed.Event), EFI_ACCESS_DENIED);

  EXPECT_EQ(Set(kPolicy, "01000000"), EFI_SUCCESS);
  // The change of policy empties the gateways and signals their event, although only the policy
  // was set.
  EXPECT_EQ(changed.completions, 1);
  EXPECT_EQ(config->UnregisterDataNotify(config, kGateways, changed.Event), EFI_SUCCESS);
  EXPECT_EQ(config->UnregisterDataNotify(config, kGateways, changed.Event), EFI_NOT_FOUND);
  EXPECT_EQ(Set(kDns, "08080808"), EFI_WRITE_PROTECTED);
  EXPECT_EQ(user.Send(kPeer), EFI_NO_MAPPING);

  // The service appears after the policy was set, and the exchange must begin then without another
  // set.
  OfferDhcp();
  // DHCP option 55 (0x37) with three entries: subnet mask (1), router (3) and DNS servers (6).
  EXPECT_EQ(ToHex(dhcp_.requested_option), "3703010306");
  dhcp_.Grant(kHere, kRouter);
  EXPECT_THAT(dhcp_.service.children, IsEmpty());
  // After a lease, the same policy again is no change, so the address and the route stay.
  EXPECT_EQ(Set(kPolicy, "01000000"), EFI_SUCCESS);
  EXPECT_EQ(NextHop(user, kFarAway), kRouter);
  // Only the DNS server of the lease shows up as an item; its address and router are in use but
  // are not listed as manual settings.
  EXPECT_EQ(Get(kManual) + Get(kGateways) + Get(kDns), "09090909");
  EXPECT_EQ(Stored(),
            "E8FF0100"
            "100000000400000001000000"
            "01000000");
}

TEST_F(Config, DhcpBeginsAnewWhenTheCableIsBack) {
  OfferDhcp();
  // The first exchange can't begin, but the policy is kept, so the returning cable is enough to
  // try again.
  dhcp_.start_status = EFI_NO_MEDIA;
  Set(kPolicy, "01000000");
  dhcp_.start_status = EFI_SUCCESS;
  for (const auto& [leased, expected] :
       {std::pair<Ip4Address, Ip4Address>{{240, 0, 0, 1}, {}}, {kHere, kHere}, {kPeer, kPeer}}) {
    Replug();
    ASSERT_NE(dhcp_.completion, nullptr);
    dhcp_.Grant(leased, kRouter);
    EXPECT_EQ(Address(), expected);
  }
  Replug();
  // Takes the DHCP child away in the middle of an exchange; the next return of the cable and the
  // static policy must cope with that.
  EXPECT_EQ(gBS->DisconnectController(*dhcp_.service.children.begin(), nullptr, nullptr), EFI_SUCCESS);
  Replug();
  Set(kPolicy, "00000000");
  EXPECT_THAT(dhcp_.service.children, IsEmpty());
  EXPECT_EQ(Address(), Ip4Address());
}

TEST_F(Config, AnInterfaceTakesTheLowestFreeName) {
  const auto connect = [](const FakeLink& link) {
    gBS->ConnectController(link.Handle(), nullptr, nullptr, false);
    return std::u16string(
        ReadAt<EFI_IP4_CONFIG2_INTERFACE_INFO>(*GetItem(link, Ip4Config2DataTypeInterfaceInfo))->Name);
  };
  // A list, because links that are connected must not move when another is added.
  std::list<FakeLink> links;
  for (UINT8 number = 1; number < 10; ++number) connect(links.emplace_back(number));
  // The fixture's link is eth0 and the loop takes 1 to 9, so this one has number 10: '0' + 10 is
  // ':'.
  EXPECT_EQ(connect(links.emplace_back(10)), u"eth:");
  Disconnect();
  // Disconnecting the fixture's link frees number 0, which is taken before 11.
  EXPECT_EQ(connect(links.emplace_back(11)), u"eth0");
  for (FakeLink& link : links) gBS->DisconnectController(*link.mnp.service.children.begin(), nullptr, nullptr);
}

}  // namespace

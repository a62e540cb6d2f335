#include "uefi/ipsec.h"

#include "tests/support/ip4_test.h"

namespace {

// Puts `replacement`, in two fragments, in the place of each payload, unless it is empty.
class IpSec : public AddressedIp4Test {
 protected:
  EFI_STATUS Process(EFI_HANDLE /*nic*/, UINT8 /*version*/, void* header, UINT8* last_header, void** /*options*/,
                     UINT32* /*options_length*/, EFI_FRAGMENT_DATA** fragments, UINT32* count,
                     EFI_IPSEC_TRAFFIC_DIR /*direction*/, EFI_EVENT* recycle) {
    if (verdict_ != EFI_SUCCESS || replacement_.empty()) return verdict_;
    table_[0] = {1, replacement_.data()};
    table_[1] = {static_cast<UINT32>(replacement_.size() - 1), &replacement_[1]};
    *fragments = table_;
    *count = 2;
    *recycle = recycled_.Event;
    *last_header = next_protocol_;
    if (is_tunnel_) *static_cast<EFI_IP4_HEADER*>(header) = {};
    return EFI_SUCCESS;
  }

  static constexpr UINT8 kEsp = 50;
  EFI_STATUS verdict_ = EFI_SUCCESS;
  Octets replacement_;
  UINT8 next_protocol_ = kUdp;
  bool is_tunnel_ = false;
  EFI_FRAGMENT_DATA table_[2];
  Ip4Token recycled_;
  Served<EFI_IPSEC2_PROTOCOL, IpSec> protocol_{{.ProcessExt = Member<&IpSec::Process>::Call}, this};
  InstalledProtocol installed_ = *InstallProtocol(nullptr, *protocol_.get());
  Ip4User user_{link_, kUdpUser};
};

TEST_F(IpSec, ItsShareOfADatagramIsKeptFreeWhileItIsOn) {
  const auto room = [this] {
    EXPECT_EQ(user_.Send(kPeer), EFI_SUCCESS);
    EFI_IP4_MODE_DATA mode;
    user_.ip->GetModeData(user_.ip, &mode, nullptr, nullptr);
    return mode.MaxPacketSize;
  };
  EXPECT_EQ(room(), 1426U);
  protocol_.DisabledFlag = true;
  EXPECT_EQ(room(), 1480U);
  protocol_.DisabledFlag = false;
  installed_ = {};
  EXPECT_EQ(room(), 1480U);
}

TEST_F(IpSec, WhatItRefusesGoesNowhere) {
  verdict_ = EFI_ACCESS_DENIED;
  EXPECT_EQ(user_.Send(kPeer), EFI_ACCESS_DENIED);
  mnp_.Deliver(Datagram{.payload = {1}});
  EXPECT_THAT(user_.ReadAll(), IsEmpty());
  EXPECT_THAT(mnp_.sent, IsEmpty());
}

TEST_F(IpSec, ItsBuffersAreSentAndKeptUntilTheyHaveLeft) {
  replacement_ = Pattern(40);
  next_protocol_ = kEsp;
  mnp_.holds_transmits = true;
  Ip4Transmit token({1});
  EXPECT_EQ(user_.Transmit(token), EFI_SUCCESS);
  const Datagram sent = TakeSent().at(0);
  EXPECT_TRUE(sent.protocol == kEsp && sent.payload == replacement_);
  EXPECT_EQ(token.completions + recycled_.completions, 0);
  user_.Cancel(token);
  EXPECT_EQ(token.Status, EFI_ABORTED);
  EXPECT_EQ(recycled_.completions, 1);
}

TEST_F(IpSec, WhatItUnprotectsIsReceivedAndATunnelIsCheckedAgain) {
  const Octets inner = Datagram{.payload = Pattern(100)};
  const Octets foreign = Datagram{.to = kRouter, .payload = Pattern(100)};
  for (const auto& [bytes, is_tunnel, count] :
       {std::tuple{Pattern(100), false, 1}, {inner, true, 1}, {foreign, true, 0}}) {
    replacement_ = bytes;
    is_tunnel_ = is_tunnel;
    mnp_.Deliver(Datagram{.protocol = kEsp, .payload = {1}});
    EXPECT_EQ(recycled_.completions, 1 - count);
    EXPECT_EQ(user_.ReadAll(), std::vector<Octets>(count, Pattern(100)));
    EXPECT_EQ(std::exchange(recycled_.completions, 0), 1);
  }
}

}  // namespace

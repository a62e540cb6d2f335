// The fixtures of the IPv4 driver's tests. Each test ends by unloading the driver, which must leave nothing behind.
#pragma once

#include <gmock/gmock.h>

#include <optional>

#include "tests/support/hex.h"
#include "tests/support/ip4_rig.h"
#include "tests/support/leaks.h"

using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

inline constexpr EFI_IP4_CONFIG_DATA kUdpUser{.DefaultProtocol = kUdp, .UseDefaultAddress = true, .TimeToLive = 9};

// Bytes that tell their place.
inline Octets Pattern(size_t size, size_t start = 0) {
  Octets bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<UINT8>((start + i) % 251);
  return bytes;
}

inline Datagram EchoRequest(size_t size = 8, Ip4Address to = kHere) {
  return {.to = to, .protocol = kIcmp, .payload = WithChecksum(FromHex("08 00 0000 1234 0001") + Pattern(size))};
}

// The driver is loaded and connected, and has no address.
class Ip4Test : public testing::Test {
 private:
  struct Firmware {
    Firmware() { PrepareFirmwareForIp4(); }
    ~Firmware() { RestartFirmware(); }
  } firmware_;

 protected:
  Ip4Test() {
    EXPECT_TRUE(gImage.entry());
    EXPECT_EQ(Connect(), EFI_SUCCESS);
  }
  ~Ip4Test() override {
    EXPECT_EQ(gImage.unload().Status(), EFI_SUCCESS);
    EXPECT_EQ(mnp_.LentFrames() + mnp_.held.size() + arp_.requests.size(), 0U);
    EXPECT_EQ(mnp_.service.children.size() + arp_.service.children.size() + link_.dhcp.service.children.size(), 0U);
  }

  EFI_STATUS Connect() { return gBS->ConnectController(link_.Handle(), nullptr, nullptr, false); }
  EFI_STATUS Disconnect() { return gBS->DisconnectController(*mnp_.service.children.begin(), nullptr, nullptr); }
  EFI_STATUS SetGateway(EFI_IPv4_ADDRESS gateway) { return SetItem(link_, Ip4Config2DataTypeGateway, gateway); }

  // What has been sent since the last call.
  std::vector<Datagram> TakeSent() {
    std::vector<Datagram> datagrams;
    for (const FakeMnp::Frame& frame : std::exchange(mnp_.sent, {})) datagrams.push_back(Datagram::Parse(frame.bytes));
    return datagrams;
  }

  // The host that a datagram of the user's is handed to; 0.0.0.0 if it doesn't leave.
  Ip4Address NextHop(const Ip4User& user, Ip4Address to) {
    if (user.Send(to) != EFI_SUCCESS) return {};
    return *ReadAt<EFI_IPv4_ADDRESS>(mnp_.sent.back().destination.Addr, 2);
  }

  FakeLink link_;
  FakeMnp& mnp_ = link_.mnp;
  FakeArp& arp_ = link_.arp;

 private:
  LeakCheck leak_check_;
};

// The same with the address kHere and the gateway kRouter.
class AddressedIp4Test : public Ip4Test {
 protected:
  AddressedIp4Test() {
    EXPECT_EQ(SetAddress(link_, kHere), EFI_SUCCESS);
    EXPECT_EQ(SetGateway(kRouter), EFI_SUCCESS);
  }
};

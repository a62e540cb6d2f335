// For the IPv4 driver's tests and its fuzz target: the firmware that it needs, datagrams, and users of its protocol.
#pragma once

#include <functional>

#include "board/core/calendar.h"
#include "board/core/machine.h"
#include "board/core/variables.h"
#include "board/hii/database.h"
#include "board/hii/routing.h"
#include "lib/net/checksum.h"
#include "lib/net/dpc.h"
#include "lib/net/service.h"
#include "lib/services/image.h"
#include "tests/support/fake_link.h"
#include "uefi/ip4_config2.h"

inline constexpr Ip4Address kHere(10, 0, 0, 2);
inline constexpr Ip4Address kPeer(10, 0, 0, 7);
inline constexpr Ip4Address kRouter(10, 0, 0, 1);
inline constexpr Ip4Address kFarAway(8, 8, 8, 8);
inline constexpr Ip4Address kMask = Ip4Address::Mask(24);
inline constexpr UINT8 kIcmp = 1;
inline constexpr UINT8 kIgmp = 2;
inline constexpr UINT8 kUdp = 17;

// The devices come first, so that the library constructors run with their services already in
// place. Call this before the driver's entry point.
inline void PrepareFirmwareForIp4() {
  board::AddDevice<board::Variables>();
  board::AddDevice<board::RealTimeClock>();
  board::AddDevice<board::HiiDatabase>();
  board::AddDevice<board::HiiConfigRouting>();
  board::AddDevice<board::DeferredCalls>();
  for (const Library& library : gImage.libraries) Ignore(library.constructor());
}

// Stall counts microseconds, so each turn is one second.
inline void PassSeconds(size_t count) {
  while (count-- > 0) gBS->Stall(1'000'000);
}

// The first operand is taken by value, so in a chain of sums each temporary is moved along and
// extended rather than copied.
inline Octets operator+(Octets first, ByteSpan second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// The two bytes at `offset` must be zero on entry, since the sum covers them too. For 08 00 00 00
// 12 34 00 01 the words add up to 1A35, and the complement E5CA goes to offset 2, where ICMP keeps
// its checksum. The sum over the result is then FFFF, and needs no byte swap because a ones'
// complement sum works in either byte order.
inline Octets WithChecksum(Octets bytes, size_t offset = 2) {
  WriteAt(bytes, offset, static_cast<UINT16>(~NetChecksumBlock(bytes)));
  return bytes;
}

// The numbers are in host byte order here; the conversion to Octets and Parse swap them to and
// from network order.
struct Datagram {
  Ip4Address from = kPeer;
  Ip4Address to = kHere;
  UINT8 protocol = kUdp;
  UINT16 id = 1;
  // The flags and the offset together, as in the header, with the offset in units of 8 bytes.
  // 0x20B9 means that more fragments follow and that this one starts at 185 * 8 = 1480.
  UINT16 fragment = 0;
  // The length must be a multiple of 4, because the header length is counted in 4-byte words: 4
  // bytes of options make a header of 24 bytes and a HeaderLength of 6.
  Octets options{};
  Octets payload{};

  operator Octets() const {
    const size_t size = sizeof(EFI_IP4_HEADER) + options.size();
    const EFI_IP4_HEADER head{.HeaderLength = static_cast<UINT8>(size / 4),
                              .Version = 4,
                              .TotalLength = std::byteswap(static_cast<UINT16>(size + payload.size())),
                              .Identification = std::byteswap(id),
                              .Fragmentation = std::byteswap(fragment),
                              .TimeToLive = 64,
                              .Protocol = protocol,
                              .SourceAddress = from,
                              .DestinationAddress = to};
    // Only the header and its options go through WithChecksum; the payload is added afterwards, as
    // IPv4's header checksum doesn't cover it. The empty Octets gives operator+ a vector to start
    // from.
    return WithChecksum(Octets{} + BytesOf(head) + options, offsetof(EFI_IP4_HEADER, Checksum)) + payload;
  }

  // The reverse of the conversion above, for what the driver sends. It insists on a total length
  // that matches the bytes exactly, so padding at the end would fail it, and on a header that sums
  // to FFFF with its checksum included. The time to live isn't kept.
  static Datagram Parse(const Octets& bytes) {
    const auto head = *ReadAt<EFI_IP4_HEADER>(bytes);
    const auto end_of_head = bytes.begin() + head.HeaderLength * 4;
    ASSERT(head.Version == 4 && std::byteswap(head.TotalLength) == bytes.size());
    ASSERT(NetChecksumBlock({bytes.begin(), end_of_head}) == 0xFFFF);
    return {head.SourceAddress,
            head.DestinationAddress,
            head.Protocol,
            std::byteswap(head.Identification),
            std::byteswap(head.Fragmentation),
            {bytes.begin() + sizeof(head), end_of_head},
            {end_of_head, bytes.end()}};
  }
};

// The size passed on is that of `value`, so its type must be exactly the one that `type` calls
// for.
inline EFI_STATUS SetItem(const FakeLink& link, EFI_IP4_CONFIG2_DATA_TYPE type, const auto& value) {
  auto* config = *HandleProtocol<EFI_IP4_CONFIG2_PROTOCOL>(link.Handle());
  return config->SetData(config, type, BytesOf(value).size(), BytesOf(value).data());
}

inline EFI_STATUS SetAddress(const FakeLink& link, Ip4Address address, Ip4Address mask = kMask) {
  return SetItem(link, Ip4Config2DataTypeManualAddress, EFI_IP4_CONFIG2_MANUAL_ADDRESS{address, mask});
}

// A token that notes its completions. Its user's own work runs as a deferred call, as that of a driver would.
struct Ip4Token : EFI_IP4_COMPLETION_TOKEN {
  // The event is tied to this object's address, so a token must stay where it was constructed. The
  // leading :: is needed because Event alone names the base's field here.
  Ip4Token() : EFI_IP4_COMPLETION_TOKEN{} {
    event = *::Event::Calling<&Ip4Token::OnSignal>(*this, TPL_NOTIFY);
    Event = event.Get();
  }
  // The count goes up at once, at TPL_NOTIFY, while `work` waits for a deferred call at
  // TPL_CALLBACK. A test can therefore see the completion before the work has run.
  void OnSignal() {
    ++completions;
    if (work) Ignore(DpcLibQueue<&Ip4Token::Work>(TPL_CALLBACK, *this));
  }
  void Work() { work(); }

  ::Event event;
  // Nothing resets this, so a token that is used again goes on counting.
  int completions = 0;
  std::function<void()> work;
};

struct Ip4Transmit : Ip4Token {
  explicit Ip4Transmit(Octets payload, Ip4Address to = kPeer) : bytes(std::move(payload)) {
    // Read from the member, as `payload` has been moved from by now.
    const auto size = static_cast<UINT32>(bytes.size());
    data = {
        .DestinationAddress = to, .TotalDataLength = size, .FragmentCount = 1, .FragmentTable = {{size, bytes.data()}}};
    Packet.TxData = &data;
  }

  // The fragment table points into these bytes and Packet points to `data`, so the token must
  // outlive its transmission.
  Octets bytes;
  EFI_IP4_TRANSMIT_DATA data;
};

// Joins the fragments into a copy, which stays valid after the driver gets its buffer back. Their
// sizes must add up to DataLength.
inline Octets PayloadOf(const EFI_IP4_RECEIVE_DATA& data) {
  Octets bytes;
  for (const auto& [size, start] : FragmentsOf(data)) bytes = std::move(bytes) + BytesAt(start, size);
  ASSERT(bytes.size() == data.DataLength);
  return bytes;
}

// A child of the driver.
struct Ip4User {
  explicit Ip4User(const FakeLink& link) : child(*Service<EFI_IP4_PROTOCOL>::Open(link.Handle())), ip(child.Get()) {}
  Ip4User(const FakeLink& link, const EFI_IP4_CONFIG_DATA& config) : Ip4User(link) { status = Configure(config); }

  EFI_STATUS Configure(const EFI_IP4_CONFIG_DATA& config) const { return ip->Configure(ip, &config); }
  EFI_STATUS Transmit(Ip4Token& token) const { return ip->Transmit(ip, &token); }
  EFI_STATUS Receive(Ip4Token& token) const { return ip->Receive(ip, &token); }
  EFI_STATUS Cancel(Ip4Token& token) const { return ip->Cancel(ip, &token); }
  EFI_STATUS Groups(bool join, EFI_IPv4_ADDRESS group) const { return ip->Groups(ip, join, &group); }
  EFI_STATUS Routes(bool remove, EFI_IPv4_ADDRESS net, EFI_IPv4_ADDRESS mask, EFI_IPv4_ADDRESS gateway) const {
    return ip->Routes(ip, remove, &net, &mask, &gateway);
  }

  // Sends a few bytes, and gives the refusal or else the token's status.
  EFI_STATUS Send(Ip4Address to) const {
    Ip4Transmit token({1, 2, 3}, to);
    TRY(Transmit(token));
    // A token that is still pending, for instance while an address is being resolved, is withdrawn
    // before it goes out of scope, because the driver would go on using it.
    if (token.completions == 0) Cancel(token);
    return token.Status;
  }

  // The payloads that have been waiting.
  std::vector<Octets> ReadAll() const {
    std::vector<Octets> payloads;
    Ip4Token token;
    // A waiting datagram completes the token within Receive, so Cancel no longer finds it. With
    // nothing waiting, Receive leaves the token pending; Cancel then succeeds, which ends the loop
    // and takes the local token back from the driver.
    while (Receive(token) == EFI_SUCCESS && Cancel(token) == EFI_NOT_FOUND) {
      payloads.push_back(PayloadOf(*token.Packet.RxData));
      // Hands the buffer back to the driver, so the payload has to be copied out before this.
      gBS->SignalEvent(token.Packet.RxData->RecycleSignal);
    }
    return payloads;
  }

  // Declared before `ip`, which is initialized from it.
  Service<EFI_IP4_PROTOCOL> child;
  EFI_IP4_PROTOCOL* ip;
  // Of the first configuration.
  EFI_STATUS status = EFI_SUCCESS;
};

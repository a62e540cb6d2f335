// IP addresses: arithmetic, tests and text.
#pragma once

#include <bit>
#include <optional>

#include "lib/base/result.h"
#include "lib/base/string.h"
#include "uefi/network_address.h"

inline constexpr size_t kIp4AddressBits = 32;

// An IPv4 address or mask, by default 0.0.0.0. It converts to and from the protocols' and the wire's form by itself,
// so nothing else needs to mind the byte order.
class Ip4Address {
 public:
  // The mask with so many leading ones, at most 32.
  static constexpr Ip4Address Mask(size_t prefix_length) {
    ASSERT(prefix_length <= kIp4AddressBits);
    return ~Ip4Address(static_cast<UINT32>(UINT64{UINT32_MAX} >> prefix_length));
  }

  constexpr Ip4Address() = default;
  // The first of the dotted numbers is the most significant byte.
  constexpr explicit Ip4Address(UINT32 value) : value_(value) {}
  constexpr Ip4Address(UINT8 first, UINT8 second, UINT8 third, UINT8 fourth)
      : Ip4Address(EFI_IPv4_ADDRESS{{first, second, third, fourth}}) {}
  constexpr Ip4Address(EFI_IPv4_ADDRESS address) : value_(std::byteswap(std::bit_cast<UINT32>(address))) {}

  constexpr UINT32 Value() const { return value_; }
  constexpr EFI_IPv4_ADDRESS Wire() const { return std::bit_cast<EFI_IPv4_ADDRESS>(std::byteswap(value_)); }
  constexpr operator EFI_IPv4_ADDRESS() const { return Wire(); }

  constexpr bool IsZero() const { return value_ == 0; }
  constexpr bool IsMulticast() const { return InSubnet({224, 0, 0, 0}, Mask(4)); }
  // Of the subnet's address only the bits under the mask count.
  constexpr bool InSubnet(Ip4Address subnet, Ip4Address mask) const { return (*this & mask) == (subnet & mask); }

  constexpr bool operator==(const Ip4Address&) const = default;
  constexpr bool operator==(const EFI_IPv4_ADDRESS& other) const { return Wire() == other; }
  constexpr Ip4Address operator&(Ip4Address other) const { return Ip4Address(value_ & other.value_); }
  constexpr Ip4Address operator|(Ip4Address other) const { return Ip4Address(value_ | other.value_); }
  constexpr Ip4Address operator~() const { return Ip4Address(~value_); }

 private:
  UINT32 value_ = 0;
};

inline constexpr Ip4Address kIp4Broadcast(255, 255, 255, 255);

// The prefix length of a mask whose ones aren't contiguous.
inline constexpr size_t kInvalidPrefixLength = kIp4AddressBits + 1;

constexpr size_t NetMaskPrefixLength(Ip4Address mask) {
  const auto length = static_cast<size_t>(std::countl_one(mask.Value()));
  return mask == Ip4Address::Mask(length) ? length : kInvalidPrefixLength;
}

enum class Ip4Class { kA = 1, kB, kC, kD, kE };

Ip4Class NetIp4AddressClass(Ip4Address address);

// Whether a host may have the address: it is of class A, B or C but not within 0.0.0.0/8, and its host bits are
// neither all clear nor all set. The mask 0.0.0.0 stands for that of its class.
bool NetIp4IsUsableUnicast(Ip4Address address, Ip4Address mask = {});

// Within 0.0.0.0/8, which stands for this host on this network: only a host that is starting sends from it, and nobody
// may be given one of its addresses (RFC 1122).
bool NetIp4IsThisNetwork(Ip4Address address);

// Why no host may have the address on any subnet, as the rest of a sentence that begins with the address; none when
// one may as far as this can tell. The images' DHCP clients check a lease's address with it.
std::optional<AsciiView> NetIp4HostAddressFault(Ip4Address address);

// Whether the address is within 0.0.0.0/8, 127.0.0.0/8 or 240.0.0.0/4 (the link's broadcast aside), which no datagram
// may be sent to over a wire (RFC 1122).
bool NetIp4IsNeverSentTo(Ip4Address address);

// Why a connection may not be opened to the address, as the rest of a sentence that begins with it; none when it may:
// a broadcast address (the link's, or that of the subnet of the station with the mask), a group, or one that no host
// has (RFC 1122). Without a mask the subnet is not known.
std::optional<AsciiView> NetIp4PeerAddressFault(Ip4Address peer, Ip4Address station, Ip4Address mask);

// Why a peer's router, on the subnet that the mask gives, is none that a host may send through, in the same form. It
// is refused beside what a static gateway is refused for.
std::optional<AsciiView> NetIp4RouterFault(Ip4Address router, Ip4Address mask);

// Whether an interface can take the address with the mask at all: the address is of class A, B or C, and the mask is
// contiguous.
bool NetIp4IsAssignable(Ip4Address address, Ip4Address mask);
// The broadcast address of the address's classful network, or of its subnet where that is wider.
Ip4Address NetIp4NetBroadcast(Ip4Address address, Ip4Address mask);
// Why no station may have the address with the mask, as the rest of a sentence that begins with the address; none when
// one may. Without a mask, only the address 0 may be had.
std::optional<AsciiView> NetIp4StationAddressFault(Ip4Address address, Ip4Address mask);

bool Ip6IsUnspecified(const EFI_IPv6_ADDRESS& address);
// Within fe80::/64.
bool Ip6IsLinkLocal(const EFI_IPv6_ADDRESS& address);

// Four decimal numbers between dots. The parsers all fail with EFI_INVALID_PARAMETER.
Result<Ip4Address> Ip4FromText(TextView text);
Result<Ip4Address> Ip4FromAsciiText(AsciiView text);
Result<String> Ip4ToText(Ip4Address address);

// Hexadecimal groups between colons, and no dotted part. Either all groups are padded to four digits or none is, and
// the group behind a "::" is not zero.
Result<EFI_IPv6_ADDRESS> Ip6FromText(TextView text);
Result<EFI_IPv6_ADDRESS> Ip6FromAsciiText(AsciiView text);

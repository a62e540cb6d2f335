#include "lib/net/address.h"

#include <algorithm>

#include "lib/base/bytes.h"
#include "lib/base/format.h"
#include "lib/base/number.h"

namespace {

constexpr Ip4Address kLoopbackNet(127, 0, 0, 0);

// Whether the subnet of the mask has an address of its own and a broadcast address: a subnet of one or two addresses
// has neither (RFC 3021), and with no mask the subnet isn't known.
bool HasOwnAddresses(Ip4Address mask) {
  constexpr size_t kLongestPrefix = 30;
  return !mask.IsZero() && NetMaskPrefixLength(mask) <= kLongestPrefix;
}

template <typename Char>
Result<Ip4Address> ParseIp4(std::basic_string_view<Char> text) {
  EFI_IPv4_ADDRESS address{};
  for (size_t i = 0; i < sizeof(address); ++i) {
    while (text.starts_with(' ') || text.starts_with('\t')) text.remove_prefix(1);
    const size_t dot = text.find('.');
    const bool is_last = i + 1 == sizeof(address);
    if (is_last != (dot == text.npos)) return Error(EFI_INVALID_PARAMETER);
    address.Addr[i] = static_cast<UINT8>(TRY(ParseDecimal(text.substr(0, dot), UINT8_MAX)));
    if (!is_last) text.remove_prefix(dot + 1);
  }
  return address;
}

// The groups of an IPv6 text, in the order in which they are written.
class Ip6Groups {
 public:
  static constexpr size_t kMost = 8;

  size_t size() const { return count_; }
  UINT16 operator[](size_t index) const { return values_[index]; }

  // Adds those of a text whose colons are all single; an empty text has none.
  template <typename Char>
  Result<void> AddAll(std::basic_string_view<Char> text) {
    if (text.empty()) return {};
    for (size_t colon = text.find(':'); colon != text.npos; colon = text.find(':')) {
      TRY(Add(text.substr(0, colon)));
      text.remove_prefix(colon + 1);
    }
    return Add(text);
  }

 private:
  static constexpr size_t kFullDigits = 4;

  template <typename Char>
  Result<void> Add(std::basic_string_view<Char> digits) {
    if (count_ == kMost || digits.size() > kFullDigits) return Error(EFI_INVALID_PARAMETER);
    values_[count_++] = static_cast<UINT16>(TRY(ParseHex(digits)));
    // A group that is padded only in part, such as "01", is of both styles at once.
    has_padded_ |= digits.size() > 1 && digits.front() == '0';
    has_short_ |= digits.size() < kFullDigits;
    if (has_padded_ && has_short_) return Error(EFI_INVALID_PARAMETER);
    return {};
  }

  UINT16 values_[kMost] = {};
  size_t count_ = 0;
  bool has_padded_ = false;
  bool has_short_ = false;
};

template <typename Char>
Result<EFI_IPv6_ADDRESS> ParseIp6(std::basic_string_view<Char> text) {
  constexpr Char kGap[] = {':', ':', 0};
  const size_t gap = text.find(kGap);
  const bool has_gap = gap != text.npos;
  Ip6Groups groups;
  TRY(groups.AddAll(text.substr(0, gap)));
  const size_t before_gap = groups.size();
  if (has_gap) TRY(groups.AddAll(text.substr(gap + 2)));

  const size_t left_out = Ip6Groups::kMost - groups.size();
  if (has_gap != (left_out > 0)) return Error(EFI_INVALID_PARAMETER);
  if (groups.size() > before_gap && groups[before_gap] == 0) return Error(EFI_INVALID_PARAMETER);

  EFI_IPv6_ADDRESS address{};
  for (size_t i = 0; i < groups.size(); ++i) {
    const size_t place = i < before_gap ? i : i + left_out;
    WriteAt(address.Addr, place * sizeof(UINT16), std::byteswap(groups[i]));
  }
  return address;
}

}  // namespace

Ip4Class NetIp4AddressClass(Ip4Address address) {
  switch (std::countl_one(address.Value())) {
    case 0: return Ip4Class::kA;
    case 1: return Ip4Class::kB;
    case 2: return Ip4Class::kC;
    case 3: return Ip4Class::kD;
    default: return Ip4Class::kE;
  }
}

bool NetIp4IsUsableUnicast(Ip4Address address, Ip4Address mask) {
  const Ip4Class address_class = NetIp4AddressClass(address);
  if (address_class >= Ip4Class::kD || NetIp4IsThisNetwork(address)) return false;
  // The networks of classes A, B and C take one, two and three bytes.
  if (mask.IsZero()) mask = Ip4Address::Mask(8 * static_cast<size_t>(address_class));
  const Ip4Address host = address & ~mask;
  return !host.IsZero() && host != ~mask;
}

bool NetIp4IsThisNetwork(Ip4Address address) { return address.InSubnet({}, Ip4Address::Mask(8)); }

std::optional<AsciiView> NetIp4HostAddressFault(Ip4Address address) {
  if (address.IsZero()) return "is no address";
  if (NetIp4IsThisNetwork(address)) return "is in 0.0.0.0/8, which only a starting host sends from";
  if (address.InSubnet(kLoopbackNet, Ip4Address::Mask(8))) return "is a loopback address";
  return std::nullopt;
}

bool NetIp4IsNeverSentTo(Ip4Address address) {
  return NetIp4IsThisNetwork(address) || address.InSubnet(kLoopbackNet, Ip4Address::Mask(8)) ||
         (NetIp4AddressClass(address) == Ip4Class::kE && address != kIp4Broadcast);
}

std::optional<AsciiView> NetIp4PeerAddressFault(Ip4Address peer, Ip4Address station, Ip4Address mask) {
  if (const std::optional<AsciiView> fault = NetIp4HostAddressFault(peer)) return fault;
  if (peer == kIp4Broadcast) return "is the link's broadcast address";
  if (peer.IsMulticast()) return "is a multicast address";
  if (NetIp4AddressClass(peer) == Ip4Class::kE) return "is in 240.0.0.0/4, which is reserved";
  if (HasOwnAddresses(mask) && peer == (station | ~mask)) return "is its subnet's broadcast address";
  return std::nullopt;
}

std::optional<AsciiView> NetIp4RouterFault(Ip4Address router, Ip4Address mask) {
  if (const std::optional<AsciiView> fault = NetIp4PeerAddressFault(router, router, mask)) return fault;
  if (HasOwnAddresses(mask) && router == (router & mask)) return "is its subnet's own address";
  if (!NetIp4IsUsableUnicast(router)) return "is its class's network or broadcast address";
  return std::nullopt;
}

bool NetIp4IsAssignable(Ip4Address address, Ip4Address mask) {
  return NetIp4AddressClass(address) <= Ip4Class::kC && NetMaskPrefixLength(mask) != kInvalidPrefixLength;
}

Ip4Address NetIp4NetBroadcast(Ip4Address address, Ip4Address mask) {
  const size_t class_prefix_length = 8 * static_cast<size_t>(NetIp4AddressClass(address));
  return address | ~Ip4Address::Mask(std::min(NetMaskPrefixLength(mask), class_prefix_length));
}

std::optional<AsciiView> NetIp4StationAddressFault(Ip4Address address, Ip4Address mask) {
  if (mask.IsZero()) return address.IsZero() ? std::nullopt : std::optional<AsciiView>("has no subnet");
  if (!NetIp4IsAssignable(address, mask)) return "is of no class or subnet that a host may have";
  if (address == (address & mask)) return "is its subnet's own address";
  if (address == (address | ~mask)) return "is its subnet's broadcast address";
  if (address == NetIp4NetBroadcast(address, mask)) return "is its network's broadcast address";
  return std::nullopt;
}

bool Ip6IsUnspecified(const EFI_IPv6_ADDRESS& address) { return address == EFI_IPv6_ADDRESS{}; }

bool Ip6IsLinkLocal(const EFI_IPv6_ADDRESS& address) {
  constexpr UINT8 kPrefix[8] = {0xFE, 0x80};
  return BytesEqual(BytesOf(address).first(sizeof(kPrefix)), kPrefix);
}

Result<Ip4Address> Ip4FromText(TextView text) { return ParseIp4(text); }
Result<Ip4Address> Ip4FromAsciiText(AsciiView text) { return ParseIp4(text); }

Result<String> Ip4ToText(Ip4Address address) {
  const EFI_IPv4_ADDRESS wire = address;
  return Format(u"%d.%d.%d.%d", wire.Addr[0], wire.Addr[1], wire.Addr[2], wire.Addr[3]);
}

Result<EFI_IPv6_ADDRESS> Ip6FromText(TextView text) { return ParseIp6(text); }
Result<EFI_IPv6_ADDRESS> Ip6FromAsciiText(AsciiView text) { return ParseIp6(text); }

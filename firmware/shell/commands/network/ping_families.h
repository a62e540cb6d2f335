// What differs between a ping over IPv4 and one over IPv6.
#pragma once

#include <optional>

#include "lib/base/format.h"
#include "lib/net/address.h"
#include "uefi/ip4.h"
#include "uefi/ip4_config2.h"
#include "uefi/ip6.h"

namespace shell::network1 {

inline constexpr UINT8 kHopLimit = 128;

struct Ip4Family {
  using Address = Ip4Address;
  using Protocol = EFI_IP4_PROTOCOL;
  using Token = EFI_IP4_COMPLETION_TOKEN;
  using TransmitData = EFI_IP4_TRANSMIT_DATA;
  using Config = EFI_IP4_CONFIG2_PROTOCOL;
  using Info = EFI_IP4_CONFIG2_INTERFACE_INFO;

  static constexpr auto kInfoItem = Ip4Config2DataTypeInterfaceInfo;
  static constexpr UINT8 kIcmp = 1;
  static constexpr UINT8 kEchoRequest = 8;
  static constexpr UINT8 kEchoReply = 0;
  static constexpr bool kCallerSums = true;

  static Result<Address> FromText(TextView text) { return Ip4FromText(text); }
  static Result<String> ToText(Address address) { return Ip4ToText(address); }
  static bool IsMulticast(Address address) { return address.IsMulticast(); }

  // The first and last 256 addresses of the block are reserved.
  static bool IsLinkLocal(Address address) {
    const UINT8 third = address.Wire().Addr[2];
    return address.InSubnet({169, 254, 0, 0}, Address::Mask(16)) && third != 0 && third != UINT8_MAX;
  }

  // The source to use on an interface, if it has one that will do.
  static std::optional<Address> SourceOn(const Info& info, Address wanted) {
    const Address station = info.StationAddress;
    const bool suits = wanted.IsZero() ? !station.IsZero() && !IsLinkLocal(station) : station == wanted;
    return suits ? std::optional(wanted) : std::nullopt;
  }
  static Address StationOf(const Info& info, Address /*source*/) { return info.StationAddress; }

  static EFI_IP4_CONFIG_DATA Settings(Address /*source*/, Address /*target*/) {
    return {.DefaultProtocol = kIcmp, .AcceptIcmpErrors = true, .UseDefaultAddress = true, .TimeToLive = kHopLimit};
  }

  static TransmitData Carrying(EFI_FRAGMENT_DATA message, Address target) {
    return {.DestinationAddress = target,
            .TotalDataLength = message.FragmentLength,
            .FragmentCount = 1,
            .FragmentTable = {message}};
  }

  static bool IsIcmpFrom(const EFI_IP4_HEADER& header, Address target) {
    return target.IsMulticast() || target == header.SourceAddress;
  }
  // The header carries the reply's time to live, but the command shows a hop limit for IPv6 alone, and 0 here.
  static UINT8 HopsLeft(const EFI_IP4_HEADER& /*header*/) { return 0; }
};

struct Ip6Family {
  using Address = EFI_IPv6_ADDRESS;
  using Protocol = EFI_IP6_PROTOCOL;
  using Token = EFI_IP6_COMPLETION_TOKEN;
  using TransmitData = EFI_IP6_TRANSMIT_DATA;
  using Config = EFI_IP6_CONFIG_PROTOCOL;
  using Info = EFI_IP6_CONFIG_INTERFACE_INFO;

  static constexpr auto kInfoItem = Ip6ConfigDataTypeInterfaceInfo;
  static constexpr UINT8 kIcmp = 58;
  static constexpr UINT8 kEchoRequest = 128;
  static constexpr UINT8 kEchoReply = 129;
  static constexpr bool kCallerSums = false;
  static constexpr UINT8 kMulticastPrefix = 0xFF;

  static Result<Address> FromText(TextView text) { return Ip6FromText(text); }
  static bool IsLinkLocal(const Address& address) { return Ip6IsLinkLocal(address); }
  static bool IsMulticast(const Address& address) { return address.Addr[0] == kMulticastPrefix; }

  // Eight groups, none left out.
  static Result<String> ToText(const Address& address) {
    String text;
    for (size_t group = 0; group < sizeof(address.Addr) / 2; ++group) {
      const auto value = static_cast<UINT16>(address.Addr[2 * group] << 8 | address.Addr[2 * group + 1]);
      TRY(StrAppendFormat(text, group == 0 ? u"%x" : u":%x", value));
    }
    return text;
  }

  static std::optional<Address> SourceOn(const Info& info, const Address& wanted) {
    for (const auto& [address, prefix_length] : std::span(info.AddressInfo, info.AddressInfoCount)) {
      if (Ip6IsUnspecified(wanted) ? !Ip6IsUnspecified(address) && !IsLinkLocal(address) : address == wanted)
        return address;
    }
    return std::nullopt;
  }
  static Address StationOf(const Info& /*info*/, const Address& source) { return source; }

  static EFI_IP6_CONFIG_DATA Settings(const Address& source, const Address& target) {
    return {.DefaultProtocol = kIcmp,
            .AcceptIcmpErrors = true,
            .DestinationAddress = target,
            .StationAddress = source,
            .HopLimit = kHopLimit};
  }

  static TransmitData Carrying(EFI_FRAGMENT_DATA message, const Address& /*target*/) {
    return {.DataLength = message.FragmentLength, .FragmentCount = 1, .FragmentTable = {message}};
  }

  static bool IsIcmpFrom(const EFI_IP6_HEADER& header, const Address& target) {
    return header.NextHeader == kIcmp && (IsMulticast(target) || target == header.SourceAddress);
  }
  static UINT8 HopsLeft(const EFI_IP6_HEADER& header) { return header.HopLimit; }
};

}  // namespace shell::network1

// Ethernet addresses and headers.
#pragma once

#include <algorithm>
#include <array>

#include "lib/net/big_endian.h"
#include "uefi/network_address.h"

namespace board {

struct Mac {
  static Mac From(const EFI_MAC_ADDRESS& padded) {
    Mac mac{};
    std::copy_n(padded.Addr, mac.bytes.size(), mac.bytes.begin());
    return mac;
  }
  EFI_MAC_ADDRESS Padded() const {
    EFI_MAC_ADDRESS padded{};
    std::ranges::copy(bytes, padded.Addr);
    return padded;
  }
  // The broadcast address is a group too.
  bool IsGroup() const { return (bytes[0] & 1) != 0; }
  auto operator<=>(const Mac&) const = default;

  std::array<UINT8, 6> bytes;
};

inline constexpr Mac kBroadcastMac{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};

struct EthernetHeader {
  Mac destination;
  Mac source;
  BigEndian<UINT16> type;
};
static_assert(sizeof(EthernetHeader) == 14);

// Follows a header whose type is kVlanType.
struct VlanTag {
  BigEndian<UINT16> control;
  BigEndian<UINT16> type;
};

inline constexpr UINT8 kEthernetHardware = 1;
inline constexpr UINT16 kIp4Type = 0x0800;
inline constexpr UINT16 kArpType = 0x0806;
inline constexpr UINT16 kVlanType = 0x8100;

inline constexpr size_t kLargestPayload = 1500;
inline constexpr size_t kLargestFrame = sizeof(EthernetHeader) + sizeof(VlanTag) + kLargestPayload;
// Without the frame check sequence, which the wire adds.
inline constexpr size_t kShortestFrame = 60;

}  // namespace board

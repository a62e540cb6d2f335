// Network addresses, each in the byte order of the wire.
#pragma once

#include "uefi/base.h"

struct EFI_IPv4_ADDRESS {
  UINT8 Addr[4];

  constexpr bool operator==(const EFI_IPv4_ADDRESS&) const = default;
};
static_assert(sizeof(EFI_IPv4_ADDRESS) == 4);

struct EFI_IPv6_ADDRESS {
  UINT8 Addr[16];

  constexpr bool operator==(const EFI_IPv6_ADDRESS&) const = default;
};
static_assert(sizeof(EFI_IPv6_ADDRESS) == 16);

struct EFI_MAC_ADDRESS {
  UINT8 Addr[32];

  constexpr bool operator==(const EFI_MAC_ADDRESS&) const = default;
};
static_assert(sizeof(EFI_MAC_ADDRESS) == 32);

union EFI_IP_ADDRESS {
  UINT32 Addr[4];
  EFI_IPv4_ADDRESS v4;
  EFI_IPv6_ADDRESS v6;
};
static_assert(sizeof(EFI_IP_ADDRESS) == 16 && alignof(EFI_IP_ADDRESS) == 4);

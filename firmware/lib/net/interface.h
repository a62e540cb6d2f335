// The network interface behind the handle of a network service: its card, VLAN, address and link.
#pragma once

#include "lib/base/bytes.h"
#include "lib/base/result.h"
#include "lib/base/string.h"
#include "uefi/simple_network.h"

struct NetworkCard {
  EFI_HANDLE handle;
  EFI_SIMPLE_NETWORK_PROTOCOL* snp;
};

struct MacAddress {
  ByteSpan Span() const [[clang::lifetimebound]] { return BytesAt(address.Addr, size); }

  // Zero beyond `size`.
  EFI_MAC_ADDRESS address;
  size_t size;
};

// The handle itself, or the nearest one along its device path, that has the simple network protocol.
Result<NetworkCard> NetSnpHandleOf(EFI_HANDLE service);

// 0 for an interface that is no VLAN.
UINT16 NetVlanIdOf(EFI_HANDLE service);

// EFI_DEVICE_ERROR if the card claims a longer address than there can be.
Result<MacAddress> NetMacAddressOf(EFI_HANDLE service);

// "001A2B3C4D5E", and on VLAN 100 "001A2B3C4D5E\0064". Stored variables are named by this text.
Result<String> NetMacStringOf(EFI_HANDLE service);

// Whether the link is up. Some cards only look when they are initialised, so one that says no is initialised afresh
// and then put back as it was. EFI_INVALID_PARAMETER without a card; EFI_UNSUPPORTED if the card can't tell.
Result<bool> NetDetectMediaPresent(EFI_HANDLE service);

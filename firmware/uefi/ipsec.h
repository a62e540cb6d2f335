// The hook through which an IPsec driver protects, unprotects or drops each datagram.
#pragma once

#include "uefi/base.h"
#include "uefi/network_fragment.h"

using EFI_IPSEC_FRAGMENT_DATA = EFI_FRAGMENT_DATA;

enum EFI_IPSEC_TRAFFIC_DIR : UINT32 { EfiIPsecInBound, EfiIPsecOutBound };

inline constexpr EFI_GUID EFI_IPSEC2_PROTOCOL_GUID = "a3979e64-ace8-4ddc-bc07-4d66b8fd0977"_guid;

struct EFI_IPSEC2_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_IPSEC2_PROTOCOL_GUID;

  EFI_STATUS(EFIAPI* ProcessExt)(EFI_IPSEC2_PROTOCOL* self, EFI_HANDLE nic, UINT8 ip_version, void* ip_header,
                                 UINT8* last_header, void** options, UINT32* options_length,
                                 EFI_IPSEC_FRAGMENT_DATA** fragments, UINT32* fragment_count,
                                 EFI_IPSEC_TRAFFIC_DIR direction, EFI_EVENT* recycle_signal);
  EFI_EVENT DisabledEvent;
  BOOLEAN DisabledFlag;
};
static_assert(sizeof(EFI_IPSEC2_PROTOCOL) == 24);

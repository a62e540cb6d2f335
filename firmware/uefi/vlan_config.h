// The VLANs of a network card.
#pragma once

#include "uefi/base.h"

struct EFI_VLAN_FIND_DATA {
  UINT16 VlanId;
  UINT8 Priority;
};
static_assert(sizeof(EFI_VLAN_FIND_DATA) == 4);

inline constexpr EFI_GUID EFI_VLAN_CONFIG_PROTOCOL_GUID = "9e23d768-d2f3-4366-9fc3-3a7aba864374"_guid;

struct EFI_VLAN_CONFIG_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_VLAN_CONFIG_PROTOCOL_GUID;

  EFI_STATUS(EFIAPI* Set)(EFI_VLAN_CONFIG_PROTOCOL* self, UINT16 vlan_id, UINT8 priority);
  // Without an id it finds all. The entries are pool memory of the caller.
  EFI_STATUS(EFIAPI* Find)(EFI_VLAN_CONFIG_PROTOCOL* self, const UINT16* vlan_id, UINT16* count,
                           EFI_VLAN_FIND_DATA** entries);
  EFI_STATUS(EFIAPI* Remove)(EFI_VLAN_CONFIG_PROTOCOL* self, UINT16 vlan_id);
};
static_assert(sizeof(EFI_VLAN_CONFIG_PROTOCOL) == 24);

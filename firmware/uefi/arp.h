// Address resolution.
#pragma once

#include "uefi/base.h"

struct EFI_ARP_CONFIG_DATA {
  UINT16 SwAddressType;
  UINT8 SwAddressLength;
  void* StationAddress;
  UINT32 EntryTimeOut;
  UINT32 RetryCount;
  UINT32 RetryTimeOut;
};
static_assert(sizeof(EFI_ARP_CONFIG_DATA) == 32);

// Followed by the protocol address and then the hardware address.
struct EFI_ARP_FIND_DATA {
  UINT32 Size;
  BOOLEAN DenyFlag;
  BOOLEAN StaticFlag;
  UINT16 HwAddressType;
  UINT16 SwAddressType;
  UINT8 HwAddressLength;
  UINT8 SwAddressLength;
};
static_assert(sizeof(EFI_ARP_FIND_DATA) == 12);

inline constexpr EFI_GUID EFI_ARP_SERVICE_BINDING_PROTOCOL_GUID = "f44c00ee-1f2c-4a00-aa09-1c9f3e0800a3"_guid;
inline constexpr EFI_GUID EFI_ARP_PROTOCOL_GUID = "f4b427bb-ba21-4f16-bc4e-43e416ab619c"_guid;

struct EFI_ARP_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_ARP_PROTOCOL_GUID;
  static constexpr const EFI_GUID& kServiceBindingGuid = EFI_ARP_SERVICE_BINDING_PROTOCOL_GUID;

  EFI_STATUS(EFIAPI* Configure)(EFI_ARP_PROTOCOL* self, const EFI_ARP_CONFIG_DATA* config);
  EFI_STATUS(EFIAPI* Add)(EFI_ARP_PROTOCOL* self, BOOLEAN deny, const void* sw_address, const void* hw_address,
                          UINT32 timeout, BOOLEAN overwrite);
  EFI_STATUS(EFIAPI* Find)(EFI_ARP_PROTOCOL* self, BOOLEAN by_sw_address, const void* address, UINT32* entry_length,
                           UINT32* entry_count, EFI_ARP_FIND_DATA** entries, BOOLEAN refresh);
  EFI_STATUS(EFIAPI* Delete)(EFI_ARP_PROTOCOL* self, BOOLEAN by_sw_address, const void* address);
  EFI_STATUS(EFIAPI* Flush)(EFI_ARP_PROTOCOL* self);
  EFI_STATUS(EFIAPI* Request)(EFI_ARP_PROTOCOL* self, const void* sw_address, EFI_EVENT resolved, void* hw_address);
  EFI_STATUS(EFIAPI* Cancel)(EFI_ARP_PROTOCOL* self, const void* sw_address, EFI_EVENT resolved);
};
static_assert(sizeof(EFI_ARP_PROTOCOL) == 56);

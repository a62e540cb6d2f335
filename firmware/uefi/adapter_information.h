// What an adapter tells of itself, in records named by GUID.
#pragma once

#include "uefi/base.h"

inline constexpr EFI_GUID EFI_ADAPTER_INFO_MEDIA_STATE_GUID = "d7c74207-a831-4a26-b1f5-d193065ce8b6"_guid;
inline constexpr EFI_GUID EFI_ADAPTER_INFO_NETWORK_BOOT_GUID = "1fbd2960-4130-41e5-94ac-d2cf037fb37c"_guid;
inline constexpr EFI_GUID EFI_ADAPTER_INFO_SAN_MAC_ADDRESS_GUID = "114da5ef-2cf1-4e12-9bbb-c470b55205d9"_guid;
inline constexpr EFI_GUID EFI_ADAPTER_INFO_UNDI_IPV6_SUPPORT_GUID = "4bd56be3-4975-4d8a-a0ad-c491204b5d4d"_guid;

inline constexpr EFI_GUID EFI_ADAPTER_INFORMATION_PROTOCOL_GUID = "e5dd1403-d622-c24e-8488-c71b17f5e802"_guid;

struct EFI_ADAPTER_INFORMATION_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_ADAPTER_INFORMATION_PROTOCOL_GUID;

  EFI_STATUS(EFIAPI* GetInformation)(EFI_ADAPTER_INFORMATION_PROTOCOL* self, const EFI_GUID* type, void** block,
                                     UINTN* size);
  EFI_STATUS(EFIAPI* SetInformation)(EFI_ADAPTER_INFORMATION_PROTOCOL* self, const EFI_GUID* type, const void* block,
                                     UINTN size);
  EFI_STATUS(EFIAPI* GetSupportedTypes)(EFI_ADAPTER_INFORMATION_PROTOCOL* self, EFI_GUID** types, UINTN* count);
};
static_assert(sizeof(EFI_ADAPTER_INFORMATION_PROTOCOL) == 24);

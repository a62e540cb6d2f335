// The default IPv4 settings of a network interface.
#pragma once

#include "uefi/base.h"
#include "uefi/ip4.h"
#include "uefi/network_address.h"

enum EFI_IP4_CONFIG2_DATA_TYPE : UINT32 {
  Ip4Config2DataTypeInterfaceInfo,
  Ip4Config2DataTypePolicy,
  Ip4Config2DataTypeManualAddress,
  Ip4Config2DataTypeGateway,
  Ip4Config2DataTypeDnsServer,
  Ip4Config2DataTypeMaximum,
};

enum EFI_IP4_CONFIG2_POLICY : UINT32 { Ip4Config2PolicyStatic, Ip4Config2PolicyDhcp, Ip4Config2PolicyMax };

inline constexpr UINTN EFI_IP4_CONFIG2_INTERFACE_INFO_NAME_SIZE = 32;

struct EFI_IP4_CONFIG2_INTERFACE_INFO {
  CHAR16 Name[EFI_IP4_CONFIG2_INTERFACE_INFO_NAME_SIZE];
  UINT8 IfType;
  UINT32 HwAddressSize;
  EFI_MAC_ADDRESS HwAddress;
  EFI_IPv4_ADDRESS StationAddress;
  EFI_IPv4_ADDRESS SubnetMask;
  UINT32 RouteTableSize;  // in entries
  EFI_IP4_ROUTE_TABLE* RouteTable;
};
static_assert(sizeof(EFI_IP4_CONFIG2_INTERFACE_INFO) == 128);

struct EFI_IP4_CONFIG2_MANUAL_ADDRESS {
  EFI_IPv4_ADDRESS Address;
  EFI_IPv4_ADDRESS SubnetMask;
};
static_assert(sizeof(EFI_IP4_CONFIG2_MANUAL_ADDRESS) == 8);

inline constexpr EFI_GUID EFI_IP4_CONFIG2_PROTOCOL_GUID = "5b446ed1-e30b-4faa-871a-3654eca36080"_guid;

struct EFI_IP4_CONFIG2_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_IP4_CONFIG2_PROTOCOL_GUID;

  EFI_STATUS(EFIAPI* SetData)(EFI_IP4_CONFIG2_PROTOCOL* self, EFI_IP4_CONFIG2_DATA_TYPE type, UINTN size,
                              const void* data);
  EFI_STATUS(EFIAPI* GetData)(EFI_IP4_CONFIG2_PROTOCOL* self, EFI_IP4_CONFIG2_DATA_TYPE type, UINTN* size, void* data);
  EFI_STATUS(EFIAPI* RegisterDataNotify)(EFI_IP4_CONFIG2_PROTOCOL* self, EFI_IP4_CONFIG2_DATA_TYPE type,
                                         EFI_EVENT event);
  EFI_STATUS(EFIAPI* UnregisterDataNotify)(EFI_IP4_CONFIG2_PROTOCOL* self, EFI_IP4_CONFIG2_DATA_TYPE type,
                                           EFI_EVENT event);
};
static_assert(sizeof(EFI_IP4_CONFIG2_PROTOCOL) == 32);

// IPv4 datagrams.
#pragma once

#include "uefi/base.h"
#include "uefi/managed_network.h"
#include "uefi/network_address.h"
#include "uefi/network_fragment.h"
#include "uefi/time.h"

using EFI_IP4_FRAGMENT_DATA = EFI_FRAGMENT_DATA;

struct EFI_IP4_CONFIG_DATA {
  UINT8 DefaultProtocol;
  BOOLEAN AcceptAnyProtocol;
  BOOLEAN AcceptIcmpErrors;
  BOOLEAN AcceptBroadcast;
  BOOLEAN AcceptPromiscuous;
  BOOLEAN UseDefaultAddress;
  EFI_IPv4_ADDRESS StationAddress;
  EFI_IPv4_ADDRESS SubnetMask;
  UINT8 TypeOfService;
  UINT8 TimeToLive;
  BOOLEAN DoNotFragment;
  BOOLEAN RawData;
  UINT32 ReceiveTimeout;
  UINT32 TransmitTimeout;
};
static_assert(sizeof(EFI_IP4_CONFIG_DATA) == 28);

struct EFI_IP4_ROUTE_TABLE {
  EFI_IPv4_ADDRESS SubnetAddress;
  EFI_IPv4_ADDRESS SubnetMask;
  EFI_IPv4_ADDRESS GatewayAddress;
};
static_assert(sizeof(EFI_IP4_ROUTE_TABLE) == 12);

struct EFI_IP4_ICMP_TYPE {
  UINT8 Type;
  UINT8 Code;
};
static_assert(sizeof(EFI_IP4_ICMP_TYPE) == 2);

struct EFI_IP4_MODE_DATA {
  BOOLEAN IsStarted;
  UINT32 MaxPacketSize;
  EFI_IP4_CONFIG_DATA ConfigData;
  BOOLEAN IsConfigured;
  UINT32 GroupCount;
  EFI_IPv4_ADDRESS* GroupTable;
  UINT32 RouteCount;
  EFI_IP4_ROUTE_TABLE* RouteTable;
  UINT32 IcmpTypeCount;
  EFI_IP4_ICMP_TYPE* IcmpTypeList;
};
static_assert(sizeof(EFI_IP4_MODE_DATA) == 88);

struct [[gnu::packed]] EFI_IP4_HEADER {
  UINT8 HeaderLength : 4;
  UINT8 Version : 4;
  UINT8 TypeOfService;
  UINT16 TotalLength;
  UINT16 Identification;
  UINT16 Fragmentation;
  UINT8 TimeToLive;
  UINT8 Protocol;
  UINT16 Checksum;
  EFI_IPv4_ADDRESS SourceAddress;
  EFI_IPv4_ADDRESS DestinationAddress;
};
static_assert(sizeof(EFI_IP4_HEADER) == 20);

struct EFI_IP4_RECEIVE_DATA {
  EFI_TIME TimeStamp;
  EFI_EVENT RecycleSignal;
  UINT32 HeaderLength;
  EFI_IP4_HEADER* Header;
  UINT32 OptionsLength;
  void* Options;
  UINT32 DataLength;
  UINT32 FragmentCount;
  EFI_IP4_FRAGMENT_DATA FragmentTable[1];  // FragmentCount of them
};
static_assert(sizeof(EFI_IP4_RECEIVE_DATA) == 80);

struct EFI_IP4_OVERRIDE_DATA {
  EFI_IPv4_ADDRESS SourceAddress;
  EFI_IPv4_ADDRESS GatewayAddress;
  UINT8 Protocol;
  UINT8 TypeOfService;
  UINT8 TimeToLive;
  BOOLEAN DoNotFragment;
};
static_assert(sizeof(EFI_IP4_OVERRIDE_DATA) == 12);

struct EFI_IP4_TRANSMIT_DATA {
  EFI_IPv4_ADDRESS DestinationAddress;
  EFI_IP4_OVERRIDE_DATA* OverrideData;
  UINT32 OptionsLength;
  void* OptionsBuffer;
  UINT32 TotalDataLength;
  UINT32 FragmentCount;
  EFI_IP4_FRAGMENT_DATA FragmentTable[1];  // FragmentCount of them
};
static_assert(sizeof(EFI_IP4_TRANSMIT_DATA) == 56);

struct EFI_IP4_COMPLETION_TOKEN {
  EFI_EVENT Event;
  EFI_STATUS Status;
  union {
    EFI_IP4_RECEIVE_DATA* RxData;
    EFI_IP4_TRANSMIT_DATA* TxData;
  } Packet;
};
static_assert(sizeof(EFI_IP4_COMPLETION_TOKEN) == 24);

inline constexpr EFI_GUID EFI_IP4_SERVICE_BINDING_PROTOCOL_GUID = "c51711e7-b4bf-404a-bfb8-0a048ef1ffe4"_guid;
inline constexpr EFI_GUID EFI_IP4_PROTOCOL_GUID = "41d94cd2-35b6-455a-8258-d4e51334aadd"_guid;

struct EFI_IP4_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_IP4_PROTOCOL_GUID;
  static constexpr const EFI_GUID& kServiceBindingGuid = EFI_IP4_SERVICE_BINDING_PROTOCOL_GUID;

  EFI_STATUS(EFIAPI* GetModeData)(EFI_IP4_PROTOCOL* self, EFI_IP4_MODE_DATA* mode,
                                  EFI_MANAGED_NETWORK_CONFIG_DATA* mnp_config, EFI_SIMPLE_NETWORK_MODE* snp_mode);
  EFI_STATUS(EFIAPI* Configure)(EFI_IP4_PROTOCOL* self, const EFI_IP4_CONFIG_DATA* config);
  EFI_STATUS(EFIAPI* Groups)(EFI_IP4_PROTOCOL* self, BOOLEAN join, const EFI_IPv4_ADDRESS* group);
  EFI_STATUS(EFIAPI* Routes)(EFI_IP4_PROTOCOL* self, BOOLEAN remove, const EFI_IPv4_ADDRESS* subnet,
                             const EFI_IPv4_ADDRESS* mask, const EFI_IPv4_ADDRESS* gateway);
  EFI_STATUS(EFIAPI* Transmit)(EFI_IP4_PROTOCOL* self, EFI_IP4_COMPLETION_TOKEN* token);
  EFI_STATUS(EFIAPI* Receive)(EFI_IP4_PROTOCOL* self, EFI_IP4_COMPLETION_TOKEN* token);
  EFI_STATUS(EFIAPI* Cancel)(EFI_IP4_PROTOCOL* self, EFI_IP4_COMPLETION_TOKEN* token);
  EFI_STATUS(EFIAPI* Poll)(EFI_IP4_PROTOCOL* self);
};
static_assert(sizeof(EFI_IP4_PROTOCOL) == 64);

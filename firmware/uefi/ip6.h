// IPv6 datagrams, and the IPv6 settings of a network interface.
#pragma once

#include "uefi/base.h"
#include "uefi/managed_network.h"
#include "uefi/network_address.h"
#include "uefi/network_fragment.h"
#include "uefi/time.h"

using EFI_IP6_FRAGMENT_DATA = EFI_FRAGMENT_DATA;

struct EFI_IP6_CONFIG_DATA {
  UINT8 DefaultProtocol;
  BOOLEAN AcceptAnyProtocol;
  BOOLEAN AcceptIcmpErrors;
  BOOLEAN AcceptPromiscuous;
  EFI_IPv6_ADDRESS DestinationAddress;
  EFI_IPv6_ADDRESS StationAddress;
  UINT8 TrafficClass;
  UINT8 HopLimit;
  UINT32 FlowLabel;
  UINT32 ReceiveTimeout;
  UINT32 TransmitTimeout;
};
static_assert(sizeof(EFI_IP6_CONFIG_DATA) == 52);

struct EFI_IP6_ADDRESS_INFO {
  EFI_IPv6_ADDRESS Address;
  UINT8 PrefixLength;
};
static_assert(sizeof(EFI_IP6_ADDRESS_INFO) == 17);

struct EFI_IP6_ROUTE_TABLE {
  EFI_IPv6_ADDRESS Gateway;
  EFI_IPv6_ADDRESS Destination;
  UINT8 PrefixLength;
};
static_assert(sizeof(EFI_IP6_ROUTE_TABLE) == 33);

enum EFI_IP6_NEIGHBOR_STATE : UINT32 {
  EfiNeighborInComplete,
  EfiNeighborReachable,
  EfiNeighborStale,
  EfiNeighborDelay,
  EfiNeighborProbe,
};

struct EFI_IP6_NEIGHBOR_CACHE {
  EFI_IPv6_ADDRESS Neighbor;
  EFI_MAC_ADDRESS LinkAddress;
  EFI_IP6_NEIGHBOR_STATE State;
};
static_assert(sizeof(EFI_IP6_NEIGHBOR_CACHE) == 52);

struct EFI_IP6_ICMP_TYPE {
  UINT8 Type;
  UINT8 Code;
};
static_assert(sizeof(EFI_IP6_ICMP_TYPE) == 2);

struct EFI_IP6_MODE_DATA {
  BOOLEAN IsStarted;
  UINT32 MaxPacketSize;
  EFI_IP6_CONFIG_DATA ConfigData;
  BOOLEAN IsConfigured;
  UINT32 AddressCount;
  EFI_IP6_ADDRESS_INFO* AddressList;
  UINT32 GroupCount;
  EFI_IPv6_ADDRESS* GroupTable;
  UINT32 RouteCount;
  EFI_IP6_ROUTE_TABLE* RouteTable;
  UINT32 NeighborCount;
  EFI_IP6_NEIGHBOR_CACHE* NeighborCache;
  UINT32 PrefixCount;
  EFI_IP6_ADDRESS_INFO* PrefixTable;
  UINT32 IcmpTypeCount;
  EFI_IP6_ICMP_TYPE* IcmpTypeList;
};
static_assert(sizeof(EFI_IP6_MODE_DATA) == 160);

struct [[gnu::packed]] EFI_IP6_HEADER {
  UINT8 TrafficClassH : 4;
  UINT8 Version : 4;
  UINT8 FlowLabelH : 4;
  UINT8 TrafficClassL : 4;
  UINT16 FlowLabelL;
  UINT16 PayloadLength;
  UINT8 NextHeader;
  UINT8 HopLimit;
  EFI_IPv6_ADDRESS SourceAddress;
  EFI_IPv6_ADDRESS DestinationAddress;
};
static_assert(sizeof(EFI_IP6_HEADER) == 40);

struct EFI_IP6_RECEIVE_DATA {
  EFI_TIME TimeStamp;
  EFI_EVENT RecycleSignal;
  UINT32 HeaderLength;
  EFI_IP6_HEADER* Header;
  UINT32 DataLength;
  UINT32 FragmentCount;
  EFI_IP6_FRAGMENT_DATA FragmentTable[1];  // FragmentCount of them
};
static_assert(sizeof(EFI_IP6_RECEIVE_DATA) == 64);

struct EFI_IP6_OVERRIDE_DATA {
  UINT8 Protocol;
  UINT8 HopLimit;
  UINT32 FlowLabel;
};
static_assert(sizeof(EFI_IP6_OVERRIDE_DATA) == 8);

struct EFI_IP6_TRANSMIT_DATA {
  EFI_IPv6_ADDRESS DestinationAddress;
  EFI_IP6_OVERRIDE_DATA* OverrideData;
  UINT32 ExtHdrsLength;
  void* ExtHdrs;
  UINT8 NextHeader;
  UINT32 DataLength;
  UINT32 FragmentCount;
  EFI_IP6_FRAGMENT_DATA FragmentTable[1];  // FragmentCount of them
};
static_assert(sizeof(EFI_IP6_TRANSMIT_DATA) == 72);

struct EFI_IP6_COMPLETION_TOKEN {
  EFI_EVENT Event;
  EFI_STATUS Status;
  union {
    EFI_IP6_RECEIVE_DATA* RxData;
    EFI_IP6_TRANSMIT_DATA* TxData;
  } Packet;
};
static_assert(sizeof(EFI_IP6_COMPLETION_TOKEN) == 24);

inline constexpr EFI_GUID EFI_IP6_SERVICE_BINDING_PROTOCOL_GUID = "ec835dd3-fe0f-617b-a621-b350c3e13388"_guid;
inline constexpr EFI_GUID EFI_IP6_PROTOCOL_GUID = "2c8759d5-5c2d-66ef-925f-b66c101957e2"_guid;

struct EFI_IP6_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_IP6_PROTOCOL_GUID;
  static constexpr const EFI_GUID& kServiceBindingGuid = EFI_IP6_SERVICE_BINDING_PROTOCOL_GUID;

  EFI_STATUS(EFIAPI* GetModeData)(EFI_IP6_PROTOCOL* self, EFI_IP6_MODE_DATA* mode,
                                  EFI_MANAGED_NETWORK_CONFIG_DATA* mnp_config, EFI_SIMPLE_NETWORK_MODE* snp_mode);
  EFI_STATUS(EFIAPI* Configure)(EFI_IP6_PROTOCOL* self, const EFI_IP6_CONFIG_DATA* config);
  EFI_STATUS(EFIAPI* Groups)(EFI_IP6_PROTOCOL* self, BOOLEAN join, const EFI_IPv6_ADDRESS* group);
  EFI_STATUS(EFIAPI* Routes)(EFI_IP6_PROTOCOL* self, BOOLEAN remove, const EFI_IPv6_ADDRESS* destination,
                             UINT8 prefix_length, const EFI_IPv6_ADDRESS* gateway);
  EFI_STATUS(EFIAPI* Neighbors)(EFI_IP6_PROTOCOL* self, BOOLEAN remove, const EFI_IPv6_ADDRESS* address,
                                const EFI_MAC_ADDRESS* link_address, UINT32 timeout, BOOLEAN overwrite);
  EFI_STATUS(EFIAPI* Transmit)(EFI_IP6_PROTOCOL* self, EFI_IP6_COMPLETION_TOKEN* token);
  EFI_STATUS(EFIAPI* Receive)(EFI_IP6_PROTOCOL* self, EFI_IP6_COMPLETION_TOKEN* token);
  EFI_STATUS(EFIAPI* Cancel)(EFI_IP6_PROTOCOL* self, EFI_IP6_COMPLETION_TOKEN* token);
  EFI_STATUS(EFIAPI* Poll)(EFI_IP6_PROTOCOL* self);
};
static_assert(sizeof(EFI_IP6_PROTOCOL) == 72);

enum EFI_IP6_CONFIG_DATA_TYPE : UINT32 {
  Ip6ConfigDataTypeInterfaceInfo,
  Ip6ConfigDataTypeAltInterfaceId,
  Ip6ConfigDataTypePolicy,
  Ip6ConfigDataTypeDupAddrDetectTransmits,
  Ip6ConfigDataTypeManualAddress,
  Ip6ConfigDataTypeGateway,
  Ip6ConfigDataTypeDnsServer,
  Ip6ConfigDataTypeMaximum,
};

struct EFI_IP6_CONFIG_INTERFACE_INFO {
  CHAR16 Name[32];
  UINT8 IfType;
  UINT32 HwAddressSize;
  EFI_MAC_ADDRESS HwAddress;
  UINT32 AddressInfoCount;
  EFI_IP6_ADDRESS_INFO* AddressInfo;
  UINT32 RouteCount;
  EFI_IP6_ROUTE_TABLE* RouteTable;
};
static_assert(sizeof(EFI_IP6_CONFIG_INTERFACE_INFO) == 136);

inline constexpr EFI_GUID EFI_IP6_CONFIG_PROTOCOL_GUID = "937fe521-95ae-4d1a-8929-48bcd90ad31a"_guid;

struct EFI_IP6_CONFIG_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_IP6_CONFIG_PROTOCOL_GUID;

  EFI_STATUS(EFIAPI* SetData)(EFI_IP6_CONFIG_PROTOCOL* self, EFI_IP6_CONFIG_DATA_TYPE type, UINTN size,
                              const void* data);
  EFI_STATUS(EFIAPI* GetData)(EFI_IP6_CONFIG_PROTOCOL* self, EFI_IP6_CONFIG_DATA_TYPE type, UINTN* size, void* data);
  EFI_STATUS(EFIAPI* RegisterDataNotify)(EFI_IP6_CONFIG_PROTOCOL* self, EFI_IP6_CONFIG_DATA_TYPE type, EFI_EVENT event);
  EFI_STATUS(EFIAPI* UnregisterDataNotify)(EFI_IP6_CONFIG_PROTOCOL* self, EFI_IP6_CONFIG_DATA_TYPE type,
                                           EFI_EVENT event);
};
static_assert(sizeof(EFI_IP6_CONFIG_PROTOCOL) == 32);

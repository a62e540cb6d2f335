// The managed network: a card shared by many users, each with its own filters and queues.
#pragma once

#include "uefi/base.h"
#include "uefi/network_address.h"
#include "uefi/network_fragment.h"
#include "uefi/simple_network.h"
#include "uefi/time.h"

using EFI_MANAGED_NETWORK_FRAGMENT_DATA = EFI_FRAGMENT_DATA;

struct EFI_MANAGED_NETWORK_CONFIG_DATA {
  UINT32 ReceivedQueueTimeoutValue;
  UINT32 TransmitQueueTimeoutValue;
  UINT16 ProtocolTypeFilter;
  BOOLEAN EnableUnicastReceive;
  BOOLEAN EnableMulticastReceive;
  BOOLEAN EnableBroadcastReceive;
  BOOLEAN EnablePromiscuousReceive;
  BOOLEAN FlushQueuesOnReset;
  BOOLEAN EnableReceiveTimestamps;
  BOOLEAN DisableBackgroundPolling;
};
static_assert(sizeof(EFI_MANAGED_NETWORK_CONFIG_DATA) == 20);

struct EFI_MANAGED_NETWORK_RECEIVE_DATA {
  EFI_TIME Timestamp;
  EFI_EVENT RecycleEvent;
  UINT32 PacketLength;
  UINT32 HeaderLength;
  UINT32 AddressLength;
  UINT32 DataLength;
  BOOLEAN BroadcastFlag;
  BOOLEAN MulticastFlag;
  BOOLEAN PromiscuousFlag;
  UINT16 ProtocolType;
  void* DestinationAddress;
  void* SourceAddress;
  void* MediaHeader;
  void* PacketData;
};
static_assert(sizeof(EFI_MANAGED_NETWORK_RECEIVE_DATA) == 80);

struct EFI_MANAGED_NETWORK_TRANSMIT_DATA {
  EFI_MAC_ADDRESS* DestinationAddress;
  EFI_MAC_ADDRESS* SourceAddress;
  UINT16 ProtocolType;
  UINT32 DataLength;
  UINT16 HeaderLength;
  UINT16 FragmentCount;
  EFI_MANAGED_NETWORK_FRAGMENT_DATA FragmentTable[1];  // FragmentCount of them
};
static_assert(sizeof(EFI_MANAGED_NETWORK_TRANSMIT_DATA) == 48);

struct EFI_MANAGED_NETWORK_COMPLETION_TOKEN {
  EFI_EVENT Event;
  EFI_STATUS Status;
  union {
    EFI_MANAGED_NETWORK_RECEIVE_DATA* RxData;
    EFI_MANAGED_NETWORK_TRANSMIT_DATA* TxData;
  } Packet;
};
static_assert(sizeof(EFI_MANAGED_NETWORK_COMPLETION_TOKEN) == 24);

inline constexpr EFI_GUID EFI_MANAGED_NETWORK_SERVICE_BINDING_PROTOCOL_GUID =
    "f36ff770-a7e1-42cf-9ed2-56f0f271f44c"_guid;
inline constexpr EFI_GUID EFI_MANAGED_NETWORK_PROTOCOL_GUID = "7ab33a91-ace5-4326-b572-e7ee33d39f16"_guid;

struct EFI_MANAGED_NETWORK_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_MANAGED_NETWORK_PROTOCOL_GUID;
  static constexpr const EFI_GUID& kServiceBindingGuid = EFI_MANAGED_NETWORK_SERVICE_BINDING_PROTOCOL_GUID;

  EFI_STATUS(EFIAPI* GetModeData)(EFI_MANAGED_NETWORK_PROTOCOL* self, EFI_MANAGED_NETWORK_CONFIG_DATA* config,
                                  EFI_SIMPLE_NETWORK_MODE* snp_mode);
  EFI_STATUS(EFIAPI* Configure)(EFI_MANAGED_NETWORK_PROTOCOL* self, const EFI_MANAGED_NETWORK_CONFIG_DATA* config);
  EFI_STATUS(EFIAPI* McastIpToMac)(EFI_MANAGED_NETWORK_PROTOCOL* self, BOOLEAN ipv6, const EFI_IP_ADDRESS* ip,
                                   EFI_MAC_ADDRESS* mac);
  EFI_STATUS(EFIAPI* Groups)(EFI_MANAGED_NETWORK_PROTOCOL* self, BOOLEAN join, const EFI_MAC_ADDRESS* mac);
  EFI_STATUS(EFIAPI* Transmit)(EFI_MANAGED_NETWORK_PROTOCOL* self, EFI_MANAGED_NETWORK_COMPLETION_TOKEN* token);
  EFI_STATUS(EFIAPI* Receive)(EFI_MANAGED_NETWORK_PROTOCOL* self, EFI_MANAGED_NETWORK_COMPLETION_TOKEN* token);
  EFI_STATUS(EFIAPI* Cancel)(EFI_MANAGED_NETWORK_PROTOCOL* self, EFI_MANAGED_NETWORK_COMPLETION_TOKEN* token);
  EFI_STATUS(EFIAPI* Poll)(EFI_MANAGED_NETWORK_PROTOCOL* self);
};
static_assert(sizeof(EFI_MANAGED_NETWORK_PROTOCOL) == 64);

// A network card: frames in and out.
#pragma once

#include "uefi/base.h"
#include "uefi/network_address.h"

enum EFI_SIMPLE_NETWORK_STATE : UINT32 {
  EfiSimpleNetworkStopped,
  EfiSimpleNetworkStarted,
  EfiSimpleNetworkInitialized
};

inline constexpr UINT32 EFI_SIMPLE_NETWORK_RECEIVE_UNICAST = 0x01;
inline constexpr UINT32 EFI_SIMPLE_NETWORK_RECEIVE_MULTICAST = 0x02;
inline constexpr UINT32 EFI_SIMPLE_NETWORK_RECEIVE_BROADCAST = 0x04;
inline constexpr UINT32 EFI_SIMPLE_NETWORK_RECEIVE_PROMISCUOUS = 0x08;
inline constexpr UINT32 EFI_SIMPLE_NETWORK_RECEIVE_PROMISCUOUS_MULTICAST = 0x10;

inline constexpr UINT32 EFI_SIMPLE_NETWORK_RECEIVE_INTERRUPT = 0x01;
inline constexpr UINT32 EFI_SIMPLE_NETWORK_TRANSMIT_INTERRUPT = 0x02;

inline constexpr UINTN MAX_MCAST_FILTER_CNT = 16;

struct EFI_SIMPLE_NETWORK_MODE {
  UINT32 State;
  UINT32 HwAddressSize;
  UINT32 MediaHeaderSize;
  UINT32 MaxPacketSize;
  UINT32 NvRamSize;
  UINT32 NvRamAccessSize;
  UINT32 ReceiveFilterMask;
  UINT32 ReceiveFilterSetting;
  UINT32 MaxMCastFilterCount;
  UINT32 MCastFilterCount;
  EFI_MAC_ADDRESS MCastFilter[MAX_MCAST_FILTER_CNT];
  EFI_MAC_ADDRESS CurrentAddress;
  EFI_MAC_ADDRESS BroadcastAddress;
  EFI_MAC_ADDRESS PermanentAddress;
  UINT8 IfType;
  BOOLEAN MacAddressChangeable;
  BOOLEAN MultipleTxSupported;
  BOOLEAN MediaPresentSupported;
  BOOLEAN MediaPresent;
};
static_assert(sizeof(EFI_SIMPLE_NETWORK_MODE) == 656);

struct EFI_NETWORK_STATISTICS;

inline constexpr UINT64 EFI_SIMPLE_NETWORK_PROTOCOL_REVISION = 0x00010000;

inline constexpr EFI_GUID EFI_SIMPLE_NETWORK_PROTOCOL_GUID = "a19832b9-ac25-11d3-9a2d-0090273fc14d"_guid;

struct EFI_SIMPLE_NETWORK_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_SIMPLE_NETWORK_PROTOCOL_GUID;

  UINT64 Revision;
  EFI_STATUS(EFIAPI* Start)(EFI_SIMPLE_NETWORK_PROTOCOL* self);
  EFI_STATUS(EFIAPI* Stop)(EFI_SIMPLE_NETWORK_PROTOCOL* self);
  EFI_STATUS(EFIAPI* Initialize)(EFI_SIMPLE_NETWORK_PROTOCOL* self, UINTN extra_rx_size, UINTN extra_tx_size);
  EFI_STATUS(EFIAPI* Reset)(EFI_SIMPLE_NETWORK_PROTOCOL* self, BOOLEAN extended_verification);
  EFI_STATUS(EFIAPI* Shutdown)(EFI_SIMPLE_NETWORK_PROTOCOL* self);
  EFI_STATUS(EFIAPI* ReceiveFilters)(EFI_SIMPLE_NETWORK_PROTOCOL* self, UINT32 enable, UINT32 disable,
                                     BOOLEAN reset_multicast, UINTN multicast_count, const EFI_MAC_ADDRESS* multicast);
  EFI_STATUS(EFIAPI* StationAddress)(EFI_SIMPLE_NETWORK_PROTOCOL* self, BOOLEAN reset, const EFI_MAC_ADDRESS* address);
  EFI_STATUS(EFIAPI* Statistics)(EFI_SIMPLE_NETWORK_PROTOCOL* self, BOOLEAN reset, UINTN* size,
                                 EFI_NETWORK_STATISTICS* table);
  EFI_STATUS(EFIAPI* MCastIpToMac)(EFI_SIMPLE_NETWORK_PROTOCOL* self, BOOLEAN ipv6, const EFI_IP_ADDRESS* ip,
                                   EFI_MAC_ADDRESS* mac);
  EFI_STATUS(EFIAPI* NvData)(EFI_SIMPLE_NETWORK_PROTOCOL* self, BOOLEAN read, UINTN offset, UINTN size, void* buffer);
  EFI_STATUS(EFIAPI* GetStatus)(EFI_SIMPLE_NETWORK_PROTOCOL* self, UINT32* interrupt_status, void** recycled_buffer);
  // With a header size other than 0 the card fills in the media header at the start of the buffer.
  EFI_STATUS(EFIAPI* Transmit)(EFI_SIMPLE_NETWORK_PROTOCOL* self, UINTN header_size, UINTN size, void* buffer,
                               const EFI_MAC_ADDRESS* source, const EFI_MAC_ADDRESS* destination,
                               const UINT16* protocol);
  EFI_STATUS(EFIAPI* Receive)(EFI_SIMPLE_NETWORK_PROTOCOL* self, UINTN* header_size, UINTN* size, void* buffer,
                              EFI_MAC_ADDRESS* source, EFI_MAC_ADDRESS* destination, UINT16* protocol);
  EFI_EVENT WaitForPacket;
  EFI_SIMPLE_NETWORK_MODE* Mode;
};
static_assert(sizeof(EFI_SIMPLE_NETWORK_PROTOCOL) == 128);

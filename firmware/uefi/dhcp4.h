// The DHCPv4 client.
#pragma once

#include "uefi/base.h"
#include "uefi/network_address.h"

// Describes the DHCPv4 client: the packets on the wire, the lease's states and events, and the
// protocol that drives them. A caller gets a child instance through the service binding, calls
// Configure, then Start, and reads the lease with GetModeData once the state is Dhcp4Bound. On the
// way the callback sees events and may step in. Wire structs are packed, while those passed
// between caller and driver keep natural alignment.
struct [[gnu::packed]] EFI_DHCP4_HEADER {
  UINT8 OpCode;
  UINT8 HwType;
  UINT8 HwAddrLen;
  UINT8 Hops;
  UINT32 Xid;
  UINT16 Seconds;
  UINT16 Reserved;
  EFI_IPv4_ADDRESS ClientAddr;
  EFI_IPv4_ADDRESS YourAddr;
  EFI_IPv4_ADDRESS ServerAddr;
  EFI_IPv4_ADDRESS GatewayAddr;
  UINT8 ClientHwAddr[16];
  CHAR8 ServerName[64];
  CHAR8 BootFileName[128];
};
static_assert(sizeof(EFI_DHCP4_HEADER) == 236);

struct [[gnu::packed]] EFI_DHCP4_PACKET {
  UINT32 Size;    // of the whole buffer
  UINT32 Length;  // from the header to the end of the options
  struct [[gnu::packed]] {
    EFI_DHCP4_HEADER Header;
    UINT32 Magik;
    UINT8 Option[1];
  } Dhcp4;
};
// Eight bytes of sizes, 236 of header, 4 of Magik and the first option byte. Length leaves out the
// two size fields, so with n option bytes it is 240 + n and the buffer needs at least 248 + n.
static_assert(sizeof(EFI_DHCP4_PACKET) == 249);

// Options are packed end to end, the next one starting 2 + Length bytes on. Pad (0) and end (255)
// are lone bytes without a Length.
struct EFI_DHCP4_PACKET_OPTION {
  UINT8 OpCode;
  UINT8 Length;
  UINT8 Data[1];  // Length of them
};
static_assert(sizeof(EFI_DHCP4_PACKET_OPTION) == 3);

enum EFI_DHCP4_STATE : UINT32 {
  Dhcp4Stopped,
  Dhcp4Init,
  Dhcp4Selecting,
  Dhcp4Requesting,
  Dhcp4Bound,
  Dhcp4Renewing,
  Dhcp4Rebinding,
  Dhcp4InitReboot,
  Dhcp4Rebooting,
};

enum EFI_DHCP4_EVENT : UINT32 {
  Dhcp4SendDiscover = 1,
  Dhcp4RcvdOffer,
  Dhcp4SelectOffer,
  Dhcp4SendRequest,
  Dhcp4RcvdAck,
  Dhcp4RcvdNak,
  Dhcp4SendDecline,
  Dhcp4BoundCompleted,
  Dhcp4EnterRenewing,
  Dhcp4EnterRebinding,
  Dhcp4AddressLost,
  Dhcp4Fail,
};

// Declared early because the callback type names the protocol, and the configuration, which the
// protocol's functions take, holds a callback.
struct EFI_DHCP4_PROTOCOL;
using EFI_DHCP4_CALLBACK = EFI_STATUS(EFIAPI*)(EFI_DHCP4_PROTOCOL* dhcp, void* context, EFI_DHCP4_STATE state,
                                               EFI_DHCP4_EVENT event, EFI_DHCP4_PACKET* packet,
                                               EFI_DHCP4_PACKET** new_packet);

struct EFI_DHCP4_CONFIG_DATA {
  UINT32 DiscoverTryCount;
  // An array of DiscoverTryCount waits in seconds, one for each try; RequestTimeout pairs with
  // RequestTryCount in the same way.
  UINT32* DiscoverTimeout;
  UINT32 RequestTryCount;
  UINT32* RequestTimeout;
  EFI_IPv4_ADDRESS ClientAddress;
  EFI_DHCP4_CALLBACK Dhcp4Callback;
  void* CallbackContext;
  UINT32 OptionCount;
  EFI_DHCP4_PACKET_OPTION** OptionList;
};
static_assert(sizeof(EFI_DHCP4_CONFIG_DATA) == 72);

struct EFI_DHCP4_MODE_DATA {
  EFI_DHCP4_STATE State;
  EFI_DHCP4_CONFIG_DATA ConfigData;
  EFI_IPv4_ADDRESS ClientAddress;
  EFI_MAC_ADDRESS ClientMacAddress;
  EFI_IPv4_ADDRESS ServerAddress;
  EFI_IPv4_ADDRESS RouterAddress;
  EFI_IPv4_ADDRESS SubnetMask;
  UINT32 LeaseTime;
  EFI_DHCP4_PACKET* ReplyPacket;
};
static_assert(sizeof(EFI_DHCP4_MODE_DATA) == 144);

struct EFI_DHCP4_LISTEN_POINT {
  EFI_IPv4_ADDRESS ListenAddress;
  EFI_IPv4_ADDRESS SubnetMask;
  UINT16 ListenPort;
};
// No padding, so the listen points lie 10 bytes apart in an array.
static_assert(sizeof(EFI_DHCP4_LISTEN_POINT) == 10);

// The driver writes to this while the exchange runs, so it must stay in place until
// CompletionEvent is signalled. With a null event the call waits instead.
struct EFI_DHCP4_TRANSMIT_RECEIVE_TOKEN {
  EFI_STATUS Status;
  EFI_EVENT CompletionEvent;
  EFI_IPv4_ADDRESS RemoteAddress;
  UINT16 RemotePort;
  EFI_IPv4_ADDRESS GatewayAddress;
  UINT32 ListenPointCount;
  EFI_DHCP4_LISTEN_POINT* ListenPoints;
  UINT32 TimeoutValue;
  EFI_DHCP4_PACKET* Packet;
  UINT32 ResponseCount;
  EFI_DHCP4_PACKET* ResponseList;
};
static_assert(sizeof(EFI_DHCP4_TRANSMIT_RECEIVE_TOKEN) == 72);

inline constexpr EFI_GUID EFI_DHCP4_SERVICE_BINDING_PROTOCOL_GUID = "9d9a39d8-bd42-4a73-a4d5-8ee94be11380"_guid;
inline constexpr EFI_GUID EFI_DHCP4_PROTOCOL_GUID = "8a219718-4ef5-4761-91c8-c0f04bda9e56"_guid;

struct EFI_DHCP4_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_DHCP4_PROTOCOL_GUID;
  static constexpr const EFI_GUID& kServiceBindingGuid = EFI_DHCP4_SERVICE_BINDING_PROTOCOL_GUID;

  EFI_STATUS(EFIAPI* GetModeData)(EFI_DHCP4_PROTOCOL* self, EFI_DHCP4_MODE_DATA* mode);
  // A null config clears the settings, so that the instance can be configured anew.
  EFI_STATUS(EFIAPI* Configure)(EFI_DHCP4_PROTOCOL* self, const EFI_DHCP4_CONFIG_DATA* config);
  // With a null event, returns only when the address is bound or the attempt has failed; otherwise
  // the event reports the end.
  EFI_STATUS(EFIAPI* Start)(EFI_DHCP4_PROTOCOL* self, EFI_EVENT completion);
  // Works from the bound state: false asks the server that gave the lease, true broadcasts to any
  // server.
  EFI_STATUS(EFIAPI* RenewRebind)(EFI_DHCP4_PROTOCOL* self, BOOLEAN rebind, EFI_EVENT completion);
  EFI_STATUS(EFIAPI* Release)(EFI_DHCP4_PROTOCOL* self);
  EFI_STATUS(EFIAPI* Stop)(EFI_DHCP4_PROTOCOL* self);
  EFI_STATUS(EFIAPI* Build)(EFI_DHCP4_PROTOCOL* self, const EFI_DHCP4_PACKET* seed, UINT32 delete_count,
                            const UINT8* delete_list, UINT32 append_count, EFI_DHCP4_PACKET_OPTION* const* append_list,
                            EFI_DHCP4_PACKET** packet);
  EFI_STATUS(EFIAPI* TransmitReceive)(EFI_DHCP4_PROTOCOL* self, EFI_DHCP4_TRANSMIT_RECEIVE_TOKEN* token);
  // option_count goes in as the array's capacity and comes back as the number found. Call with 0
  // first, expect EFI_BUFFER_TOO_SMALL, then allocate. The pointers lead into the packet, so it
  // must outlive them.
  EFI_STATUS(EFIAPI* Parse)(EFI_DHCP4_PROTOCOL* self, EFI_DHCP4_PACKET* packet, UINT32* option_count,
                            EFI_DHCP4_PACKET_OPTION** options);
};
static_assert(sizeof(EFI_DHCP4_PROTOCOL) == 72);

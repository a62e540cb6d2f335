// TCP connections over IPv4.
#pragma once

#include "uefi/base.h"
#include "uefi/ip4.h"
#include "uefi/managed_network.h"
#include "uefi/network_address.h"
#include "uefi/network_fragment.h"

using EFI_TCP4_FRAGMENT_DATA = EFI_FRAGMENT_DATA;

// Declares the binary interface for TCP over IPv4, in which a caller configures a child instance,
// connects or accepts, moves data and closes. Connect, Accept, Transmit, Receive and Close return
// at once and report their outcome through a token: the driver sets its Status and signals its
// Event. Tokens, and the buffers they point to, must therefore live until completion or
// cancellation. Configure comes before the calls that use the connection, and Poll helps the
// driver move packets along.
struct EFI_TCP4_ACCESS_POINT {
  BOOLEAN UseDefaultAddress;
  EFI_IPv4_ADDRESS StationAddress;
  EFI_IPv4_ADDRESS SubnetMask;
  UINT16 StationPort;
  EFI_IPv4_ADDRESS RemoteAddress;
  UINT16 RemotePort;
  BOOLEAN ActiveFlag;
};
static_assert(sizeof(EFI_TCP4_ACCESS_POINT) == 20);

struct EFI_TCP4_OPTION {
  UINT32 ReceiveBufferSize;
  UINT32 SendBufferSize;
  UINT32 MaxSynBackLog;
  UINT32 ConnectionTimeout;
  UINT32 DataRetries;
  UINT32 FinTimeout;
  UINT32 TimeWaitTimeout;
  UINT32 KeepAliveProbes;
  UINT32 KeepAliveTime;
  UINT32 KeepAliveInterval;
  BOOLEAN EnableNagle;
  BOOLEAN EnableTimeStamp;
  BOOLEAN EnableWindowScaling;
  BOOLEAN EnableSelectiveAck;
  BOOLEAN EnablePathMtuDiscovery;
};
static_assert(sizeof(EFI_TCP4_OPTION) == 48);

// AccessPoint starts at offset 2 and ends at 22, so two bytes of padding precede the pointer at
// 24. A null ControlOption leaves the driver's defaults in force.
struct EFI_TCP4_CONFIG_DATA {
  UINT8 TypeOfService;
  UINT8 TimeToLive;
  EFI_TCP4_ACCESS_POINT AccessPoint;
  EFI_TCP4_OPTION* ControlOption;
};
static_assert(sizeof(EFI_TCP4_CONFIG_DATA) == 32);

// The values are part of the interface and count up from 0, so Established is 4 and LastAck is 10;
// a state inserted in between would shift those after it.
enum EFI_TCP4_CONNECTION_STATE : UINT32 {
  Tcp4StateClosed,
  Tcp4StateListen,
  Tcp4StateSynSent,
  Tcp4StateSynReceived,
  Tcp4StateEstablished,
  Tcp4StateFinWait1,
  Tcp4StateFinWait2,
  Tcp4StateClosing,
  Tcp4StateTimeWait,
  Tcp4StateCloseWait,
  Tcp4StateLastAck,
};

struct EFI_TCP4_COMPLETION_TOKEN {
  EFI_EVENT Event;
  EFI_STATUS Status;
};
static_assert(sizeof(EFI_TCP4_COMPLETION_TOKEN) == 16);

struct EFI_TCP4_CONNECTION_TOKEN {
  EFI_TCP4_COMPLETION_TOKEN CompletionToken;
};
static_assert(sizeof(EFI_TCP4_CONNECTION_TOKEN) == 16);

// On success NewChildHandle names a new instance for the accepted connection, while the listening
// instance stays as it was. The caller owns the new child and must destroy it through the service
// binding.
struct EFI_TCP4_LISTEN_TOKEN {
  EFI_TCP4_COMPLETION_TOKEN CompletionToken;
  EFI_HANDLE NewChildHandle;
};
static_assert(sizeof(EFI_TCP4_LISTEN_TOKEN) == 24);

// True drops the connection with a reset; false closes it in order, after the data already queued
// has been sent.
struct EFI_TCP4_CLOSE_TOKEN {
  EFI_TCP4_COMPLETION_TOKEN CompletionToken;
  BOOLEAN AbortOnClose;
};
static_assert(sizeof(EFI_TCP4_CLOSE_TOKEN) == 24);

// The one-entry array stands for a longer one, so a table of n fragments takes 32 + (n - 1) * 16
// bytes: 64 for three. DataLength is the total over the fragments, and on completion it tells how
// much arrived.
struct EFI_TCP4_RECEIVE_DATA {
  BOOLEAN UrgentFlag;
  UINT32 DataLength;
  UINT32 FragmentCount;
  EFI_TCP4_FRAGMENT_DATA FragmentTable[1];  // FragmentCount of them
};
static_assert(sizeof(EFI_TCP4_RECEIVE_DATA) == 32);

struct EFI_TCP4_TRANSMIT_DATA {
  BOOLEAN Push;
  BOOLEAN Urgent;
  UINT32 DataLength;
  UINT32 FragmentCount;
  EFI_TCP4_FRAGMENT_DATA FragmentTable[1];  // FragmentCount of them
};
static_assert(sizeof(EFI_TCP4_TRANSMIT_DATA) == 32);

struct EFI_TCP4_IO_TOKEN {
  EFI_TCP4_COMPLETION_TOKEN CompletionToken;
  // Nothing in the token says which member is in use: Receive reads RxData and Transmit reads
  // TxData.
  union {
    EFI_TCP4_RECEIVE_DATA* RxData;
    EFI_TCP4_TRANSMIT_DATA* TxData;
  } Packet;
};
static_assert(sizeof(EFI_TCP4_IO_TOKEN) == 24);

inline constexpr EFI_GUID EFI_TCP4_SERVICE_BINDING_PROTOCOL_GUID = "00720665-67eb-4a99-baf7-d3c33a1c7cc9"_guid;
inline constexpr EFI_GUID EFI_TCP4_PROTOCOL_GUID = "65530bc7-a359-410f-b010-5aadc7ec2b62"_guid;

struct EFI_TCP4_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_TCP4_PROTOCOL_GUID;
  static constexpr const EFI_GUID& kServiceBindingGuid = EFI_TCP4_SERVICE_BINDING_PROTOCOL_GUID;

  EFI_STATUS(EFIAPI* GetModeData)(EFI_TCP4_PROTOCOL* self, EFI_TCP4_CONNECTION_STATE* state,
                                  EFI_TCP4_CONFIG_DATA* config, EFI_IP4_MODE_DATA* ip4_mode,
                                  EFI_MANAGED_NETWORK_CONFIG_DATA* mnp_config, EFI_SIMPLE_NETWORK_MODE* snp_mode);
  // A null config resets the instance, which drops its connection and pending tokens.
  EFI_STATUS(EFIAPI* Configure)(EFI_TCP4_PROTOCOL* self, const EFI_TCP4_CONFIG_DATA* config);
  EFI_STATUS(EFIAPI* Routes)(EFI_TCP4_PROTOCOL* self, BOOLEAN remove, const EFI_IPv4_ADDRESS* subnet,
                             const EFI_IPv4_ADDRESS* mask, const EFI_IPv4_ADDRESS* gateway);
  EFI_STATUS(EFIAPI* Connect)(EFI_TCP4_PROTOCOL* self, EFI_TCP4_CONNECTION_TOKEN* token);
  EFI_STATUS(EFIAPI* Accept)(EFI_TCP4_PROTOCOL* self, EFI_TCP4_LISTEN_TOKEN* token);
  EFI_STATUS(EFIAPI* Transmit)(EFI_TCP4_PROTOCOL* self, EFI_TCP4_IO_TOKEN* token);
  EFI_STATUS(EFIAPI* Receive)(EFI_TCP4_PROTOCOL* self, EFI_TCP4_IO_TOKEN* token);
  EFI_STATUS(EFIAPI* Close)(EFI_TCP4_PROTOCOL* self, EFI_TCP4_CLOSE_TOKEN* token);
  // The completion token is the first member of each other token, so its address identifies the
  // pending call. Null cancels every pending call that can be cancelled.
  EFI_STATUS(EFIAPI* Cancel)(EFI_TCP4_PROTOCOL* self, EFI_TCP4_COMPLETION_TOKEN* token);
  EFI_STATUS(EFIAPI* Poll)(EFI_TCP4_PROTOCOL* self);
};
static_assert(sizeof(EFI_TCP4_PROTOCOL) == 80);

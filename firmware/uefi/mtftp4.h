// The TFTP client, with its multicast extension.
#pragma once

#include "uefi/base.h"
#include "uefi/network_address.h"

inline constexpr UINT16 EFI_MTFTP4_OPCODE_RRQ = 1;
inline constexpr UINT16 EFI_MTFTP4_OPCODE_WRQ = 2;
inline constexpr UINT16 EFI_MTFTP4_OPCODE_DATA = 3;
inline constexpr UINT16 EFI_MTFTP4_OPCODE_ACK = 4;
inline constexpr UINT16 EFI_MTFTP4_OPCODE_ERROR = 5;
inline constexpr UINT16 EFI_MTFTP4_OPCODE_OACK = 6;
inline constexpr UINT16 EFI_MTFTP4_OPCODE_DIR = 7;
inline constexpr UINT16 EFI_MTFTP4_OPCODE_DATA8 = 8;
inline constexpr UINT16 EFI_MTFTP4_OPCODE_ACK8 = 9;

inline constexpr UINT16 EFI_MTFTP4_ERRORCODE_NOT_DEFINED = 0;
inline constexpr UINT16 EFI_MTFTP4_ERRORCODE_FILE_NOT_FOUND = 1;
inline constexpr UINT16 EFI_MTFTP4_ERRORCODE_ACCESS_VIOLATION = 2;
inline constexpr UINT16 EFI_MTFTP4_ERRORCODE_DISK_FULL = 3;
inline constexpr UINT16 EFI_MTFTP4_ERRORCODE_ILLEGAL_OPERATION = 4;
inline constexpr UINT16 EFI_MTFTP4_ERRORCODE_UNKNOWN_TRANSFER_ID = 5;
inline constexpr UINT16 EFI_MTFTP4_ERRORCODE_FILE_ALREADY_EXISTS = 6;
inline constexpr UINT16 EFI_MTFTP4_ERRORCODE_NO_SUCH_USER = 7;
inline constexpr UINT16 EFI_MTFTP4_ERRORCODE_REQUEST_DENIED = 8;

// Packets are as on the wire: their numbers are big-endian, and their last field has any length.

struct [[gnu::packed]] EFI_MTFTP4_REQ_HEADER {
  UINT16 OpCode;
  UINT8 Filename[1];
};
static_assert(sizeof(EFI_MTFTP4_REQ_HEADER) == 3);

struct [[gnu::packed]] EFI_MTFTP4_OACK_HEADER {
  UINT16 OpCode;
  UINT8 Data[1];
};
static_assert(sizeof(EFI_MTFTP4_OACK_HEADER) == 3);

struct [[gnu::packed]] EFI_MTFTP4_DATA_HEADER {
  UINT16 OpCode;
  UINT16 Block;
  UINT8 Data[1];
};
static_assert(sizeof(EFI_MTFTP4_DATA_HEADER) == 5);

struct [[gnu::packed]] EFI_MTFTP4_ACK_HEADER {
  UINT16 OpCode;
  UINT16 Block[1];
};
static_assert(sizeof(EFI_MTFTP4_ACK_HEADER) == 4);

struct [[gnu::packed]] EFI_MTFTP4_ERROR_HEADER {
  UINT16 OpCode;
  UINT16 ErrorCode;
  UINT8 ErrorMessage[1];
};
static_assert(sizeof(EFI_MTFTP4_ERROR_HEADER) == 5);

union [[gnu::packed]] EFI_MTFTP4_PACKET {
  UINT16 OpCode;
  EFI_MTFTP4_REQ_HEADER Rrq;
  EFI_MTFTP4_REQ_HEADER Wrq;
  EFI_MTFTP4_OACK_HEADER Oack;
  EFI_MTFTP4_DATA_HEADER Data;
  EFI_MTFTP4_ACK_HEADER Ack;
  EFI_MTFTP4_ERROR_HEADER Error;
};

struct EFI_MTFTP4_OPTION {
  const CHAR8* OptionStr;
  const CHAR8* ValueStr;
};
static_assert(sizeof(EFI_MTFTP4_OPTION) == 16);

struct EFI_MTFTP4_CONFIG_DATA {
  BOOLEAN UseDefaultSetting;
  EFI_IPv4_ADDRESS StationIp;
  EFI_IPv4_ADDRESS SubnetMask;
  UINT16 LocalPort;
  EFI_IPv4_ADDRESS GatewayIp;
  EFI_IPv4_ADDRESS ServerIp;
  UINT16 InitialServerPort;
  UINT16 TryCount;
  UINT16 TimeoutValue;  // seconds
};
static_assert(sizeof(EFI_MTFTP4_CONFIG_DATA) == 26);

struct EFI_MTFTP4_MODE_DATA {
  EFI_MTFTP4_CONFIG_DATA ConfigData;
  UINT8 SupportedOptionCount;
  const CHAR8* const* SupportedOptions;
  UINT8 UnsupportedOptionCount;
  const CHAR8* const* UnsupportedOptions;
};
static_assert(sizeof(EFI_MTFTP4_MODE_DATA) == 56);

struct EFI_MTFTP4_OVERRIDE_DATA {
  EFI_IPv4_ADDRESS GatewayIp;
  EFI_IPv4_ADDRESS ServerIp;
  UINT16 ServerPort;
  UINT16 TryCount;
  UINT16 TimeoutValue;
};
static_assert(sizeof(EFI_MTFTP4_OVERRIDE_DATA) == 14);

struct EFI_MTFTP4_PROTOCOL;
struct EFI_MTFTP4_TOKEN;
using EFI_MTFTP4_CHECK_PACKET = EFI_STATUS(EFIAPI*)(EFI_MTFTP4_PROTOCOL* mtftp, EFI_MTFTP4_TOKEN* token, UINT16 length,
                                                    EFI_MTFTP4_PACKET* packet);
using EFI_MTFTP4_TIMEOUT_CALLBACK = EFI_STATUS(EFIAPI*)(EFI_MTFTP4_PROTOCOL* mtftp, EFI_MTFTP4_TOKEN* token);
using EFI_MTFTP4_PACKET_NEEDED = EFI_STATUS(EFIAPI*)(EFI_MTFTP4_PROTOCOL* mtftp, EFI_MTFTP4_TOKEN* token,
                                                     UINT16* length, void** buffer);

struct EFI_MTFTP4_TOKEN {
  EFI_STATUS Status;
  EFI_EVENT Event;
  EFI_MTFTP4_OVERRIDE_DATA* OverrideData;
  const CHAR8* Filename;
  const CHAR8* ModeStr;
  UINT32 OptionCount;
  const EFI_MTFTP4_OPTION* OptionList;
  UINT64 BufferSize;
  void* Buffer;
  void* Context;
  EFI_MTFTP4_CHECK_PACKET CheckPacket;
  EFI_MTFTP4_TIMEOUT_CALLBACK TimeoutCallback;
  EFI_MTFTP4_PACKET_NEEDED PacketNeeded;
};
static_assert(sizeof(EFI_MTFTP4_TOKEN) == 104);

inline constexpr EFI_GUID EFI_MTFTP4_SERVICE_BINDING_PROTOCOL_GUID = "2fe800be-8f01-4aa6-946b-d71388e1833f"_guid;
inline constexpr EFI_GUID EFI_MTFTP4_PROTOCOL_GUID = "78247c57-63db-4708-99c2-a8b4a9a61f6b"_guid;

struct EFI_MTFTP4_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_MTFTP4_PROTOCOL_GUID;
  static constexpr const EFI_GUID& kServiceBindingGuid = EFI_MTFTP4_SERVICE_BINDING_PROTOCOL_GUID;

  EFI_STATUS(EFIAPI* GetModeData)(EFI_MTFTP4_PROTOCOL* self, EFI_MTFTP4_MODE_DATA* mode);
  EFI_STATUS(EFIAPI* Configure)(EFI_MTFTP4_PROTOCOL* self, const EFI_MTFTP4_CONFIG_DATA* config);
  EFI_STATUS(EFIAPI* GetInfo)(EFI_MTFTP4_PROTOCOL* self, const EFI_MTFTP4_OVERRIDE_DATA* override_data,
                              const CHAR8* filename, const CHAR8* mode, UINT8 option_count,
                              const EFI_MTFTP4_OPTION* options, UINT32* packet_length, EFI_MTFTP4_PACKET** packet);
  EFI_STATUS(EFIAPI* ParseOptions)(EFI_MTFTP4_PROTOCOL* self, UINT32 packet_length, const EFI_MTFTP4_PACKET* packet,
                                   UINT32* option_count, EFI_MTFTP4_OPTION** options);
  EFI_STATUS(EFIAPI* ReadFile)(EFI_MTFTP4_PROTOCOL* self, EFI_MTFTP4_TOKEN* token);
  EFI_STATUS(EFIAPI* WriteFile)(EFI_MTFTP4_PROTOCOL* self, EFI_MTFTP4_TOKEN* token);
  EFI_STATUS(EFIAPI* ReadDirectory)(EFI_MTFTP4_PROTOCOL* self, EFI_MTFTP4_TOKEN* token);
  EFI_STATUS(EFIAPI* Poll)(EFI_MTFTP4_PROTOCOL* self);
};
static_assert(sizeof(EFI_MTFTP4_PROTOCOL) == 64);

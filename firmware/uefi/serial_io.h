// Serial ports.
#pragma once

#include "uefi/base.h"

enum EFI_PARITY_TYPE : UINT32 { DefaultParity, NoParity, EvenParity, OddParity, MarkParity, SpaceParity };

enum EFI_STOP_BITS_TYPE : UINT32 { DefaultStopBits, OneStopBit, OneFiveStopBits, TwoStopBits };

inline constexpr UINT32 EFI_SERIAL_DATA_TERMINAL_READY = 0x0001;
inline constexpr UINT32 EFI_SERIAL_REQUEST_TO_SEND = 0x0002;
inline constexpr UINT32 EFI_SERIAL_CLEAR_TO_SEND = 0x0010;
inline constexpr UINT32 EFI_SERIAL_DATA_SET_READY = 0x0020;
inline constexpr UINT32 EFI_SERIAL_RING_INDICATE = 0x0040;
inline constexpr UINT32 EFI_SERIAL_CARRIER_DETECT = 0x0080;
inline constexpr UINT32 EFI_SERIAL_INPUT_BUFFER_EMPTY = 0x0100;
inline constexpr UINT32 EFI_SERIAL_OUTPUT_BUFFER_EMPTY = 0x0200;
inline constexpr UINT32 EFI_SERIAL_HARDWARE_LOOPBACK_ENABLE = 0x1000;
inline constexpr UINT32 EFI_SERIAL_SOFTWARE_LOOPBACK_ENABLE = 0x2000;
inline constexpr UINT32 EFI_SERIAL_HARDWARE_FLOW_CONTROL_ENABLE = 0x4000;

struct EFI_SERIAL_IO_MODE {
  UINT32 ControlMask;
  UINT32 Timeout;
  UINT64 BaudRate;
  UINT32 ReceiveFifoDepth;
  UINT32 DataBits;
  UINT32 Parity;
  UINT32 StopBits;
};
static_assert(sizeof(EFI_SERIAL_IO_MODE) == 32);

inline constexpr UINT32 EFI_SERIAL_IO_PROTOCOL_REVISION = 0x00010000;

inline constexpr EFI_GUID EFI_SERIAL_IO_PROTOCOL_GUID = "bb25cf6f-f1d4-11d2-9a0c-0090273fc1fd"_guid;

struct EFI_SERIAL_IO_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_SERIAL_IO_PROTOCOL_GUID;

  UINT32 Revision;
  EFI_STATUS(EFIAPI* Reset)(EFI_SERIAL_IO_PROTOCOL* self);
  EFI_STATUS(EFIAPI* SetAttributes)(EFI_SERIAL_IO_PROTOCOL* self, UINT64 baud_rate, UINT32 receive_fifo_depth,
                                    UINT32 timeout, EFI_PARITY_TYPE parity, UINT8 data_bits,
                                    EFI_STOP_BITS_TYPE stop_bits);
  EFI_STATUS(EFIAPI* SetControl)(EFI_SERIAL_IO_PROTOCOL* self, UINT32 control);
  EFI_STATUS(EFIAPI* GetControl)(EFI_SERIAL_IO_PROTOCOL* self, UINT32* control);
  EFI_STATUS(EFIAPI* Write)(EFI_SERIAL_IO_PROTOCOL* self, UINTN* size, const void* buffer);
  EFI_STATUS(EFIAPI* Read)(EFI_SERIAL_IO_PROTOCOL* self, UINTN* size, void* buffer);
  EFI_SERIAL_IO_MODE* Mode;
};
static_assert(sizeof(EFI_SERIAL_IO_PROTOCOL) == 64);

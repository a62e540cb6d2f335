// Architectural protocols: what the firmware's core needs of the boot manager and the processor, and status codes.
#pragma once

#include "uefi/base.h"

inline constexpr EFI_GUID EFI_BDS_ARCH_PROTOCOL_GUID = "665e3ff6-46cc-11d4-9a38-0090273fc14d"_guid;

struct EFI_BDS_ARCH_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_BDS_ARCH_PROTOCOL_GUID;

  // Never returns.
  void(EFIAPI* Entry)(EFI_BDS_ARCH_PROTOCOL* self);
};
static_assert(sizeof(EFI_BDS_ARCH_PROTOCOL) == 8);

enum EFI_CPU_FLUSH_TYPE : UINT32 {
  EfiCpuFlushTypeWriteBackInvalidate,
  EfiCpuFlushTypeWriteBack,
  EfiCpuFlushTypeInvalidate
};

enum EFI_CPU_INIT_TYPE : UINT32 { EfiCpuInit };

using EFI_EXCEPTION_TYPE = INTN;
using EFI_CPU_INTERRUPT_HANDLER = void(EFIAPI*)(EFI_EXCEPTION_TYPE type, void* system_context);

inline constexpr EFI_GUID EFI_CPU_ARCH_PROTOCOL_GUID = "26baccb1-6f42-11d4-bce7-0080c73c8881"_guid;

struct EFI_CPU_ARCH_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_CPU_ARCH_PROTOCOL_GUID;

  EFI_STATUS(EFIAPI* FlushDataCache)(EFI_CPU_ARCH_PROTOCOL* self, EFI_PHYSICAL_ADDRESS start, UINT64 length,
                                     EFI_CPU_FLUSH_TYPE type);
  EFI_STATUS(EFIAPI* EnableInterrupt)(EFI_CPU_ARCH_PROTOCOL* self);
  EFI_STATUS(EFIAPI* DisableInterrupt)(EFI_CPU_ARCH_PROTOCOL* self);
  EFI_STATUS(EFIAPI* GetInterruptState)(EFI_CPU_ARCH_PROTOCOL* self, BOOLEAN* enabled);
  EFI_STATUS(EFIAPI* Init)(EFI_CPU_ARCH_PROTOCOL* self, EFI_CPU_INIT_TYPE type);
  EFI_STATUS(EFIAPI* RegisterInterruptHandler)(EFI_CPU_ARCH_PROTOCOL* self, EFI_EXCEPTION_TYPE type,
                                               EFI_CPU_INTERRUPT_HANDLER handler);
  // The period counts femtoseconds.
  EFI_STATUS(EFIAPI* GetTimerValue)(EFI_CPU_ARCH_PROTOCOL* self, UINT32 index, UINT64* value, UINT64* period);
  EFI_STATUS(EFIAPI* SetMemoryAttributes)(EFI_CPU_ARCH_PROTOCOL* self, EFI_PHYSICAL_ADDRESS base, UINT64 length,
                                          UINT64 attributes);
  UINT32 NumberOfTimers;
  UINT32 DmaBufferAlignment;
};
static_assert(sizeof(EFI_CPU_ARCH_PROTOCOL) == 72);

using EFI_STATUS_CODE_TYPE = UINT32;
using EFI_STATUS_CODE_VALUE = UINT32;
inline constexpr EFI_STATUS_CODE_TYPE EFI_PROGRESS_CODE = 0x01;
inline constexpr EFI_STATUS_CODE_TYPE EFI_ERROR_CODE = 0x02;
inline constexpr EFI_STATUS_CODE_TYPE EFI_DEBUG_CODE = 0x03;
inline constexpr EFI_STATUS_CODE_TYPE EFI_ERROR_MINOR = 0x40000000;
inline constexpr EFI_STATUS_CODE_TYPE EFI_ERROR_MAJOR = 0x80000000;

inline constexpr EFI_GUID EFI_STATUS_CODE_SPECIFIC_DATA_GUID = "335984bd-e805-409a-b8f8-d27ece5ff7a6"_guid;

struct EFI_STATUS_CODE_DATA {
  UINT16 HeaderSize;
  UINT16 Size;  // of the data that follows the header
  EFI_GUID Type;
};
static_assert(sizeof(EFI_STATUS_CODE_DATA) == 20);

inline constexpr EFI_GUID EFI_STATUS_CODE_RUNTIME_PROTOCOL_GUID = "d2b2b828-0826-48a7-b3df-983c006024f0"_guid;

struct EFI_STATUS_CODE_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_STATUS_CODE_RUNTIME_PROTOCOL_GUID;

  EFI_STATUS(EFIAPI* ReportStatusCode)(EFI_STATUS_CODE_TYPE type, EFI_STATUS_CODE_VALUE value, UINT32 instance,
                                       const EFI_GUID* caller, const EFI_STATUS_CODE_DATA* data);
};
static_assert(sizeof(EFI_STATUS_CODE_PROTOCOL) == 8);

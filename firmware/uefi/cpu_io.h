// The processor's memory and IO spaces.
#pragma once

#include "uefi/base.h"

// Declares access to memory and IO ports through two identical pairs of functions, Mem and Io,
// where the width chooses both the size of a unit and how address and buffer advance.
enum EFI_CPU_IO_PROTOCOL_WIDTH : UINT32 {
  EfiCpuIoWidthUint8,
  EfiCpuIoWidthUint16,
  EfiCpuIoWidthUint32,
  EfiCpuIoWidthUint64,
  // Fifo widths keep the address fixed while the buffer advances.
  EfiCpuIoWidthFifoUint8,
  EfiCpuIoWidthFifoUint16,
  EfiCpuIoWidthFifoUint32,
  EfiCpuIoWidthFifoUint64,
  // Fill widths advance the address and repeat one buffer element.
  EfiCpuIoWidthFillUint8,
  EfiCpuIoWidthFillUint16,
  EfiCpuIoWidthFillUint32,
  EfiCpuIoWidthFillUint64,
  EfiCpuIoWidthMaximum,
};

struct EFI_CPU_IO2_PROTOCOL;

struct EFI_CPU_IO_PROTOCOL_ACCESS {
  // Count is in units of width, not bytes.
  EFI_STATUS(EFIAPI* Read)(EFI_CPU_IO2_PROTOCOL* self, EFI_CPU_IO_PROTOCOL_WIDTH width, UINT64 address, UINTN count,
                           void* buffer);
  EFI_STATUS(EFIAPI* Write)(EFI_CPU_IO2_PROTOCOL* self, EFI_CPU_IO_PROTOCOL_WIDTH width, UINT64 address, UINTN count,
                            const void* buffer);
};

inline constexpr EFI_GUID EFI_CPU_IO2_PROTOCOL_GUID = "ad61f191-ae5f-4c0e-b9fa-e869d288c64f"_guid;

struct EFI_CPU_IO2_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_CPU_IO2_PROTOCOL_GUID;

  EFI_CPU_IO_PROTOCOL_ACCESS Mem;
  EFI_CPU_IO_PROTOCOL_ACCESS Io;
};
static_assert(sizeof(EFI_CPU_IO2_PROTOCOL) == 32);

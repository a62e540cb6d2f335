// One PCI function: its configuration space, its BARs and DMA.
#pragma once

#include "uefi/base.h"
#include "uefi/memory.h"

enum EFI_PCI_IO_PROTOCOL_WIDTH : UINT32 {
  EfiPciIoWidthUint8,
  EfiPciIoWidthUint16,
  EfiPciIoWidthUint32,
  EfiPciIoWidthUint64,
  EfiPciIoWidthFifoUint8,
  EfiPciIoWidthFifoUint16,
  EfiPciIoWidthFifoUint32,
  EfiPciIoWidthFifoUint64,
  EfiPciIoWidthFillUint8,
  EfiPciIoWidthFillUint16,
  EfiPciIoWidthFillUint32,
  EfiPciIoWidthFillUint64,
  EfiPciIoWidthMaximum,
};

enum EFI_PCI_IO_PROTOCOL_OPERATION : UINT32 {
  EfiPciIoOperationBusMasterRead,
  EfiPciIoOperationBusMasterWrite,
  EfiPciIoOperationBusMasterCommonBuffer,
};

enum EFI_PCI_IO_PROTOCOL_ATTRIBUTE_OPERATION : UINT32 {
  EfiPciIoAttributeOperationGet,
  EfiPciIoAttributeOperationSet,
  EfiPciIoAttributeOperationEnable,
  EfiPciIoAttributeOperationDisable,
  EfiPciIoAttributeOperationSupported,
};

struct EFI_PCI_IO_PROTOCOL;

struct EFI_PCI_IO_PROTOCOL_ACCESS {
  EFI_STATUS(EFIAPI* Read)(EFI_PCI_IO_PROTOCOL* self, EFI_PCI_IO_PROTOCOL_WIDTH width, UINT8 bar, UINT64 offset,
                           UINTN count, void* buffer);
  EFI_STATUS(EFIAPI* Write)(EFI_PCI_IO_PROTOCOL* self, EFI_PCI_IO_PROTOCOL_WIDTH width, UINT8 bar, UINT64 offset,
                            UINTN count, const void* buffer);
};

struct EFI_PCI_IO_PROTOCOL_CONFIG_ACCESS {
  EFI_STATUS(EFIAPI* Read)(EFI_PCI_IO_PROTOCOL* self, EFI_PCI_IO_PROTOCOL_WIDTH width, UINT32 offset, UINTN count,
                           void* buffer);
  EFI_STATUS(EFIAPI* Write)(EFI_PCI_IO_PROTOCOL* self, EFI_PCI_IO_PROTOCOL_WIDTH width, UINT32 offset, UINTN count,
                            const void* buffer);
};

inline constexpr EFI_GUID EFI_PCI_IO_PROTOCOL_GUID = "4cf5b200-68b8-4ca5-9eec-b23e3f50029a"_guid;

struct EFI_PCI_IO_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_PCI_IO_PROTOCOL_GUID;

  EFI_STATUS(EFIAPI* PollMem)(EFI_PCI_IO_PROTOCOL* self, EFI_PCI_IO_PROTOCOL_WIDTH width, UINT8 bar, UINT64 offset,
                              UINT64 mask, UINT64 value, UINT64 delay, UINT64* result);
  EFI_STATUS(EFIAPI* PollIo)(EFI_PCI_IO_PROTOCOL* self, EFI_PCI_IO_PROTOCOL_WIDTH width, UINT8 bar, UINT64 offset,
                             UINT64 mask, UINT64 value, UINT64 delay, UINT64* result);
  EFI_PCI_IO_PROTOCOL_ACCESS Mem;
  EFI_PCI_IO_PROTOCOL_ACCESS Io;
  EFI_PCI_IO_PROTOCOL_CONFIG_ACCESS Pci;
  EFI_STATUS(EFIAPI* CopyMem)(EFI_PCI_IO_PROTOCOL* self, EFI_PCI_IO_PROTOCOL_WIDTH width, UINT8 destination_bar,
                              UINT64 destination_offset, UINT8 source_bar, UINT64 source_offset, UINTN count);
  EFI_STATUS(EFIAPI* Map)(EFI_PCI_IO_PROTOCOL* self, EFI_PCI_IO_PROTOCOL_OPERATION operation, void* host_address,
                          UINTN* size, EFI_PHYSICAL_ADDRESS* device_address, void** mapping);
  EFI_STATUS(EFIAPI* Unmap)(EFI_PCI_IO_PROTOCOL* self, void* mapping);
  EFI_STATUS(EFIAPI* AllocateBuffer)(EFI_PCI_IO_PROTOCOL* self, EFI_ALLOCATE_TYPE type, EFI_MEMORY_TYPE memory_type,
                                     UINTN pages, void** host_address, UINT64 attributes);
  EFI_STATUS(EFIAPI* FreeBuffer)(EFI_PCI_IO_PROTOCOL* self, UINTN pages, void* host_address);
  EFI_STATUS(EFIAPI* Flush)(EFI_PCI_IO_PROTOCOL* self);
  EFI_STATUS(EFIAPI* GetLocation)(EFI_PCI_IO_PROTOCOL* self, UINTN* segment, UINTN* bus, UINTN* device,
                                  UINTN* function);
  EFI_STATUS(EFIAPI* Attributes)(EFI_PCI_IO_PROTOCOL* self, EFI_PCI_IO_PROTOCOL_ATTRIBUTE_OPERATION operation,
                                 UINT64 attributes, UINT64* result);
  EFI_STATUS(EFIAPI* GetBarAttributes)(EFI_PCI_IO_PROTOCOL* self, UINT8 bar, UINT64* supports, void** resources);
  EFI_STATUS(EFIAPI* SetBarAttributes)(EFI_PCI_IO_PROTOCOL* self, UINT64 attributes, UINT8 bar, UINT64* offset,
                                       UINT64* length);
  UINT64 RomSize;
  void* RomImage;
};
static_assert(sizeof(EFI_PCI_IO_PROTOCOL) == 160);

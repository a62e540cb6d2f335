// A PCI root bridge: the configuration, memory and IO spaces below it, and the ranges it decodes.
#pragma once

#include "uefi/base.h"
#include "uefi/memory.h"

enum EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_WIDTH : UINT32 {
  EfiPciWidthUint8,
  EfiPciWidthUint16,
  EfiPciWidthUint32,
  EfiPciWidthUint64,
  EfiPciWidthFifoUint8,
  EfiPciWidthFifoUint16,
  EfiPciWidthFifoUint32,
  EfiPciWidthFifoUint64,
  EfiPciWidthFillUint8,
  EfiPciWidthFillUint16,
  EfiPciWidthFillUint32,
  EfiPciWidthFillUint64,
  EfiPciWidthMaximum,
};

enum EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_OPERATION : UINT32 {
  EfiPciOperationBusMasterRead,
  EfiPciOperationBusMasterWrite,
  EfiPciOperationBusMasterCommonBuffer,
  EfiPciOperationBusMasterRead64,
  EfiPciOperationBusMasterWrite64,
  EfiPciOperationBusMasterCommonBuffer64,
};

// An address in configuration space. An offset in the extended space goes in the upper half.
constexpr UINT64 EFI_PCI_ADDRESS(UINT8 bus, UINT8 device, UINT8 function, UINT32 offset) {
  const UINT64 location = UINT64{bus} << 24 | UINT64{device} << 16 | UINT64{function} << 8;
  return location | (offset <= 0xFF ? offset : UINT64{offset} << 32);
}

// Configuration returns a run of these ACPI descriptors, and then an end tag.
inline constexpr UINT8 ACPI_ADDRESS_SPACE_DESCRIPTOR = 0x8A;
inline constexpr UINT8 ACPI_END_TAG_DESCRIPTOR = 0x79;
inline constexpr UINT8 ACPI_ADDRESS_SPACE_TYPE_MEM = 0;
inline constexpr UINT8 ACPI_ADDRESS_SPACE_TYPE_IO = 1;
inline constexpr UINT8 ACPI_ADDRESS_SPACE_TYPE_BUS = 2;

struct [[gnu::packed]] EFI_ACPI_ADDRESS_SPACE_DESCRIPTOR {
  UINT8 Desc;
  UINT16 Len;
  UINT8 ResType;
  UINT8 GenFlag;
  UINT8 SpecificFlag;
  UINT64 AddrSpaceGranularity;
  UINT64 AddrRangeMin;
  UINT64 AddrRangeMax;
  UINT64 AddrTranslationOffset;
  UINT64 AddrLen;
};
static_assert(sizeof(EFI_ACPI_ADDRESS_SPACE_DESCRIPTOR) == 46);

struct EFI_ACPI_END_TAG_DESCRIPTOR {
  UINT8 Desc;
  UINT8 Checksum;
};
static_assert(sizeof(EFI_ACPI_END_TAG_DESCRIPTOR) == 2);

struct EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL;

struct EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_ACCESS {
  EFI_STATUS(EFIAPI* Read)(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL* self, EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_WIDTH width,
                           UINT64 address, UINTN count, void* buffer);
  EFI_STATUS(EFIAPI* Write)(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL* self, EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_WIDTH width,
                            UINT64 address, UINTN count, const void* buffer);
};

inline constexpr EFI_GUID EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_GUID = "2f707ebb-4a1a-11d4-9a38-0090273fc14d"_guid;

struct EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_GUID;

  EFI_HANDLE ParentHandle;
  EFI_STATUS(EFIAPI* PollMem)(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL* self, EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_WIDTH width,
                              UINT64 address, UINT64 mask, UINT64 value, UINT64 delay, UINT64* result);
  EFI_STATUS(EFIAPI* PollIo)(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL* self, EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_WIDTH width,
                             UINT64 address, UINT64 mask, UINT64 value, UINT64 delay, UINT64* result);
  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_ACCESS Mem;
  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_ACCESS Io;
  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_ACCESS Pci;
  EFI_STATUS(EFIAPI* CopyMem)(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL* self, EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_WIDTH width,
                              UINT64 destination, UINT64 source, UINTN count);
  EFI_STATUS(EFIAPI* Map)(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL* self, EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_OPERATION operation,
                          void* host_address, UINTN* size, EFI_PHYSICAL_ADDRESS* device_address, void** mapping);
  EFI_STATUS(EFIAPI* Unmap)(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL* self, void* mapping);
  EFI_STATUS(EFIAPI* AllocateBuffer)(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL* self, EFI_ALLOCATE_TYPE type,
                                     EFI_MEMORY_TYPE memory_type, UINTN pages, void** host_address, UINT64 attributes);
  EFI_STATUS(EFIAPI* FreeBuffer)(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL* self, UINTN pages, void* host_address);
  EFI_STATUS(EFIAPI* Flush)(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL* self);
  EFI_STATUS(EFIAPI* GetAttributes)(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL* self, UINT64* supports, UINT64* attributes);
  EFI_STATUS(EFIAPI* SetAttributes)(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL* self, UINT64 attributes, UINT64* base,
                                    UINT64* length);
  EFI_STATUS(EFIAPI* Configuration)(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL* self, void** resources);
  UINT32 SegmentNumber;
};
static_assert(sizeof(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL) == 152);

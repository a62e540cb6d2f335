// The images in the expansion ROM of a PCI device.
#pragma once

#include "uefi/base.h"

inline constexpr UINT16 PCI_EXPANSION_ROM_HEADER_SIGNATURE = 0xAA55;
inline constexpr UINT32 EFI_PCI_EXPANSION_ROM_HEADER_EFISIGNATURE = 0x0EF1;
inline constexpr UINT16 EFI_PCI_EXPANSION_ROM_HEADER_COMPRESSED = 0x0001;
inline constexpr UINT32 PCI_DATA_STRUCTURE_SIGNATURE = 0x52494350;  // "PCIR"
inline constexpr UINT8 PCI_CODE_TYPE_EFI_IMAGE = 0x03;
inline constexpr UINT8 PCI_INDICATOR_LAST_IMAGE = 0x80;
// Sizes are counted in these.
inline constexpr UINTN PCI_EXPANSION_ROM_UNIT = 512;

// Images of other code types share only the first and the last field.
struct [[gnu::packed]] EFI_PCI_EXPANSION_ROM_HEADER {
  UINT16 Signature;
  UINT16 InitializationSize;
  UINT32 EfiSignature;
  UINT16 EfiSubsystem;
  UINT16 EfiMachineType;
  UINT16 CompressionType;
  UINT8 Reserved[8];
  UINT16 EfiImageHeaderOffset;
  UINT16 PcirOffset;
};
static_assert(sizeof(EFI_PCI_EXPANSION_ROM_HEADER) == 0x1A);

struct PCI_DATA_STRUCTURE {
  UINT32 Signature;
  UINT16 VendorId;
  UINT16 DeviceId;
  UINT16 Reserved0;
  UINT16 Length;
  UINT8 Revision;
  UINT8 ClassCode[3];
  UINT16 ImageLength;
  UINT16 CodeRevision;
  UINT8 CodeType;
  UINT8 Indicator;
  UINT16 Reserved1;
};
static_assert(sizeof(PCI_DATA_STRUCTURE) == 0x18);

// The header that the system table and each table of services starts with.
#pragma once

#include "uefi/base.h"

// The revision of the standard that our tables follow: 2.70.
inline constexpr UINT32 EFI_SPECIFICATION_VERSION = (2 << 16) | 70;

struct EFI_TABLE_HEADER {
  UINT64 Signature;
  UINT32 Revision;
  UINT32 HeaderSize;  // of the whole table
  UINT32 CRC32;       // of the whole table, taken with this field zero
  UINT32 Reserved;
};
static_assert(sizeof(EFI_TABLE_HEADER) == 24);

// The layout of a configuration database. Offsets count from its first byte unless they say otherwise.
#pragma once

#include "uefi/base.h"

namespace knobstore {

// The driver's own file, whose first raw section is the database of this boot phase.
inline constexpr EFI_GUID PCD_DRIVER_ID_GUID = "6b1f0c5e-93a7-4d28-b5e4-0f7c2a9d8e31"_guid;
// The hand-off block that holds the earlier phase's database.
inline constexpr EFI_GUID PEI_PCD_DATABASE_HOB_GUID = "d4a87e12-5c3b-4f96-8a01-7be9c6253f4d"_guid;

inline constexpr EFI_GUID DXE_PCD_DATABASE_SIGNATURE_GUID = "3c7d193c-682c-4c14-a68f-552dea4f437e"_guid;
inline constexpr UINT32 kDatabaseVersion = 5;

// What the offsets of tokens in the vital product data count from.
inline constexpr UINT32 kVpdBaseAddress = 0;

struct PCD_DB_HEADER {
  EFI_GUID Signature;
  UINT32 BuildVersion;
  UINT32 Length;
  UINT32 UninitDataSize;    // zeros that follow in memory, but are not stored
  UINT32 TokenTableOffset;  // a LocalTokenNumber for each token
  UINT32 ExMapOffset;
  UINT32 GuidTableOffset;
  UINT32 StringTableOffset;
  UINT32 SizeTableOffset;   // for each buffer, in 16 bits each: its maximum size, then its current size for each SKU
  UINT32 SkuIdTableOffset;  // a byte that counts, then the ids
  UINT32 NameTableOffset;   // 0 without names
  UINT16 TokenCount;
  UINT16 ExTokenCount;  // the last so many tokens are reached by GUID
  UINT16 GuidCount;
  UINT8 SystemSkuId;
  UINT8 Pad;
};
static_assert(sizeof(PCD_DB_HEADER) == 64);

struct LocalTokenNumber {
  static constexpr UINT32 kOffsetMask = 0x00EFFFFF;
  static constexpr UINT32 kBoolean = 0x00100000;
  // With none of these, the offset leads to the value itself.
  static constexpr UINT32 kString = 0x10000000;      // to the value's offset in the string table
  static constexpr UINT32 kSkuEnabled = 0x20000000;  // to a PCD_SKU_HEAD, and from there as the other bits say
  static constexpr UINT32 kVpd = 0x40000000;         // to a PCD_VPD_HEAD
  static constexpr UINT32 kVariable = 0x80000000;    // to a PCD_HII_VARIABLE_HEAD, and from there as kString says

  bool Has(UINT32 flag) const { return (bits & flag) != 0; }
  UINT32 Offset() const { return bits & kOffsetMask; }
  // 0 for a buffer.
  UINT32 DatumSize() const { return (bits >> 24) & 0xF; }

  UINT32 bits;
};

struct PCD_SKU_HEAD {
  UINT32 DataStart;      // a value or head for each id
  UINT32 SkuListOffset;  // a byte that counts, then the ids
};

struct PCD_VPD_HEAD {
  UINT32 Offset;
};

struct PCD_HII_VARIABLE_HEAD {
  static constexpr UINT16 kLock = 0x0001;

  UINT32 VarNameOffset;  // in the string table
  UINT32 DefaultOffset;
  UINT16 VendorGuidIndex;
  UINT16 ValueOffset;  // in the variable
  UINT32 Attributes;
  UINT16 Property;
  UINT16 Reserved;
};
static_assert(sizeof(PCD_HII_VARIABLE_HEAD) == 20);

struct PCD_EX_MAP_ENTRY {
  UINT32 ExTokenNumber;
  UINT16 TokenNumber;  // counts the earlier phase's tokens too
  UINT16 GuidIndex;
};
static_assert(sizeof(PCD_EX_MAP_ENTRY) == 8);

// Both in the string table.
struct NameTableEntry {
  UINT32 SpaceNameOffset;
  UINT32 NameOffset;
};

}  // namespace knobstore

// SMBIOS: the entry points of the table, and the protocol that edits its records.
#pragma once

#include "uefi/base.h"

// Lays out in memory the two forms in which firmware publishes the SMBIOS table, the header that
// starts each record, and the function table through which records are added, changed, removed and
// walked. An entry point leads to the packed run of records, and each record is then found from
// the length and strings of the one before. The layouts are binary contracts, so field order,
// widths and packing must stay as they are; the asserts catch a change of size but not two swapped
// fields.
struct [[gnu::packed]] SMBIOS_TABLE_ENTRY_POINT {
  UINT8 AnchorString[4];
  UINT8 EntryPointStructureChecksum;
  UINT8 EntryPointLength;
  UINT8 MajorVersion;
  UINT8 MinorVersion;
  UINT16 MaxStructureSize;
  UINT8 EntryPointRevision;
  UINT8 FormattedArea[5];
  UINT8 IntermediateAnchorString[5];
  UINT8 IntermediateChecksum;
  UINT16 TableLength;
  UINT32 TableAddress;
  UINT16 NumberOfSmbiosStructures;
  UINT8 SmbiosBcdRevision;
};
static_assert(sizeof(SMBIOS_TABLE_ENTRY_POINT) == 31);

// The 64-bit TableAddress lets the table lie above 4 GB. There is no record count here, and
// TableMaximumSize is only an upper bound, so a walk must end at the end-of-table record.
struct [[gnu::packed]] SMBIOS_TABLE_3_0_ENTRY_POINT {
  UINT8 AnchorString[5];
  UINT8 EntryPointStructureChecksum;
  UINT8 EntryPointLength;
  UINT8 MajorVersion;
  UINT8 MinorVersion;
  UINT8 DocRev;
  UINT8 EntryPointRevision;
  UINT8 Reserved;
  UINT32 TableMaximumSize;
  UINT64 TableAddress;
};
static_assert(sizeof(SMBIOS_TABLE_3_0_ENTRY_POINT) == 24);

using EFI_SMBIOS_TYPE = UINT8;
using EFI_SMBIOS_HANDLE = UINT16;

inline constexpr EFI_SMBIOS_TYPE EFI_SMBIOS_TYPE_BIOS_INFORMATION = 0;
inline constexpr EFI_SMBIOS_TYPE EFI_SMBIOS_TYPE_SYSTEM_INFORMATION = 1;
inline constexpr EFI_SMBIOS_TYPE EFI_SMBIOS_TYPE_PROCESSOR_INFORMATION = 4;
inline constexpr EFI_SMBIOS_TYPE EFI_SMBIOS_TYPE_SYSTEM_EVENT_LOG = 15;
inline constexpr EFI_SMBIOS_TYPE EFI_SMBIOS_TYPE_MEMORY_ARRAY_MAPPED_ADDRESS = 19;
inline constexpr EFI_SMBIOS_TYPE EFI_SMBIOS_TYPE_INACTIVE = 126;
inline constexpr EFI_SMBIOS_TYPE EFI_SMBIOS_TYPE_END_OF_TABLE = 127;

// Asks Add for any free handle, and GetNext for the first record.
inline constexpr EFI_SMBIOS_HANDLE SMBIOS_HANDLE_PI_RESERVED = 0xFFFE;

// Length counts the formatted part; the strings follow it, and two zero bytes end them.
struct [[gnu::packed]] EFI_SMBIOS_TABLE_HEADER {
  EFI_SMBIOS_TYPE Type;
  UINT8 Length;
  EFI_SMBIOS_HANDLE Handle;
};
static_assert(sizeof(EFI_SMBIOS_TABLE_HEADER) == 4);

inline constexpr EFI_GUID EFI_SMBIOS_PROTOCOL_GUID = "03583ff6-cb36-4940-947e-b9b39f4afaf7"_guid;

struct EFI_SMBIOS_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_SMBIOS_PROTOCOL_GUID;

  EFI_STATUS(EFIAPI* Add)(EFI_SMBIOS_PROTOCOL* self, EFI_HANDLE producer, EFI_SMBIOS_HANDLE* handle,
                          const EFI_SMBIOS_TABLE_HEADER* record);
  // String numbers start at 1, in the order of the strings after the formatted part; in a record's
  // field, 0 means no string.
  EFI_STATUS(EFIAPI* UpdateString)(EFI_SMBIOS_PROTOCOL* self, const EFI_SMBIOS_HANDLE* handle,
                                   const UINTN* string_number, const CHAR8* text);
  EFI_STATUS(EFIAPI* Remove)(EFI_SMBIOS_PROTOCOL* self, EFI_SMBIOS_HANDLE handle);
  // Each call replaces the handle with that of the record found, so passing the same variable back
  // continues the walk. A null type matches every record.
  EFI_STATUS(EFIAPI* GetNext)(EFI_SMBIOS_PROTOCOL* self, EFI_SMBIOS_HANDLE* handle, const EFI_SMBIOS_TYPE* type,
                              EFI_SMBIOS_TABLE_HEADER** record, EFI_HANDLE* producer);
  UINT8 MajorVersion;
  UINT8 MinorVersion;
};
static_assert(sizeof(EFI_SMBIOS_PROTOCOL) == 40);

// The GUIDs of the industry's tables in the system table's list.
#pragma once

#include "uefi/base.h"

// Gives the GUIDs that mark ACPI, SMBIOS, SAL, MPS and device tree data in the system table's
// list: a reader compares each entry's GUID with one of these and, on a match, takes the entry's
// table pointer.
inline constexpr EFI_GUID ACPI_TABLE_GUID = "eb9d2d30-2d88-11d3-9a16-0090273fc14d"_guid;
inline constexpr EFI_GUID EFI_ACPI_20_TABLE_GUID = "8868e871-e4f1-11d3-bc22-0080c73c8881"_guid;
inline constexpr EFI_GUID SMBIOS_TABLE_GUID = "eb9d2d31-2d88-11d3-9a16-0090273fc14d"_guid;
inline constexpr EFI_GUID SMBIOS3_TABLE_GUID = "f2fd1544-9794-4a2c-992e-e5bbcf20e394"_guid;
inline constexpr EFI_GUID SAL_SYSTEM_TABLE_GUID = "eb9d2d32-2d88-11d3-9a16-0090273fc14d"_guid;
inline constexpr EFI_GUID MPS_TABLE_GUID = "eb9d2d2f-2d88-11d3-9a16-0090273fc14d"_guid;
inline constexpr EFI_GUID EFI_DTB_TABLE_GUID = "b1b621d5-f19c-41a5-830b-d9152c69aae0"_guid;

// The system table: an image's one way to the firmware.
#pragma once

#include "uefi/base.h"
#include "uefi/boot_services.h"
#include "uefi/console.h"
#include "uefi/runtime_services.h"
#include "uefi/status.h"
#include "uefi/table_header.h"

// Describes the table that an image's entry point receives, from which it reaches the consoles,
// the boot and runtime services, and the configuration tables. A configuration table is found by
// comparing VendorGuid over NumberOfTableEntries entries, as no end marker follows them; the GUID
// alone tells what VendorTable points to.
struct EFI_CONFIGURATION_TABLE {
  EFI_GUID VendorGuid;
  void* VendorTable;
};
static_assert(sizeof(EFI_CONFIGURATION_TABLE) == 24);

inline constexpr UINT64 EFI_SYSTEM_TABLE_SIGNATURE = 0x5453595320494249;
inline constexpr UINT32 EFI_SYSTEM_TABLE_REVISION = EFI_SPECIFICATION_VERSION;

// The header's CRC32 covers these fields too, so it must be computed again after any of them
// changes. ExitBootServices ends the use of BootServices and the console protocols, while
// RuntimeServices stays.
struct EFI_SYSTEM_TABLE {
  EFI_TABLE_HEADER Hdr;
  const CHAR16* FirmwareVendor;
  UINT32 FirmwareRevision;
  EFI_HANDLE ConsoleInHandle;
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL* ConIn;
  EFI_HANDLE ConsoleOutHandle;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* ConOut;
  EFI_HANDLE StandardErrorHandle;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* StdErr;
  EFI_RUNTIME_SERVICES* RuntimeServices;
  EFI_BOOT_SERVICES* BootServices;
  UINTN NumberOfTableEntries;
  EFI_CONFIGURATION_TABLE* ConfigurationTable;
};
static_assert(offsetof(EFI_SYSTEM_TABLE, ConOut) == 64);
static_assert(sizeof(EFI_SYSTEM_TABLE) == 120);

using EFI_IMAGE_ENTRY_POINT = EFI_STATUS(EFIAPI*)(EFI_HANDLE image, EFI_SYSTEM_TABLE* system_table);

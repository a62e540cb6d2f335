// ACPI: the root pointer, the header of every table, and the protocol that installs tables.
#pragma once

#include "uefi/base.h"

struct [[gnu::packed]] EFI_ACPI_ROOT_SYSTEM_DESCRIPTION_POINTER {
  UINT64 Signature;
  UINT8 Checksum;
  UINT8 OemId[6];
  UINT8 Revision;
  UINT32 RsdtAddress;
  UINT32 Length;  // this and the rest only from revision 2 on
  UINT64 XsdtAddress;
  UINT8 ExtendedChecksum;
  UINT8 Reserved[3];
};
static_assert(sizeof(EFI_ACPI_ROOT_SYSTEM_DESCRIPTION_POINTER) == 36);

struct [[gnu::packed]] EFI_ACPI_DESCRIPTION_HEADER {
  UINT32 Signature;
  UINT32 Length;
  UINT8 Revision;
  UINT8 Checksum;
  UINT8 OemId[6];
  UINT64 OemTableId;
  UINT32 OemRevision;
  UINT32 CreatorId;
  UINT32 CreatorRevision;
};
static_assert(sizeof(EFI_ACPI_DESCRIPTION_HEADER) == 36);

inline constexpr EFI_GUID EFI_ACPI_TABLE_PROTOCOL_GUID = "ffe06bdd-6107-46a6-7bb2-5a9c7ec5275c"_guid;

struct EFI_ACPI_TABLE_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_ACPI_TABLE_PROTOCOL_GUID;

  EFI_STATUS(EFIAPI* InstallAcpiTable)(EFI_ACPI_TABLE_PROTOCOL* self, const void* table, UINTN size, UINTN* key);
  EFI_STATUS(EFIAPI* UninstallAcpiTable)(EFI_ACPI_TABLE_PROTOCOL* self, UINTN key);
};
static_assert(sizeof(EFI_ACPI_TABLE_PROTOCOL) == 16);

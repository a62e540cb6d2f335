// What the platform hands to drivers: configuration values, the DXE services and the hand-off blocks. The boot phase
// guarantees all three, so a missing one is an assertion failure.
#pragma once

#include "lib/base/bytes.h"
#include "uefi/dxe_services.h"
#include "uefi/hob.h"
#include "uefi/pcd.h"
#include "uefi/runtime_services.h"

PCD_PROTOCOL& PcdLibGetProtocol();
// Null when the database could not start, which a driver that can do without its values may survive.
PCD_PROTOCOL* PcdLibFindProtocol();
bool PcdLibGetBoolean(UINTN token);
Result<void> PcdLibSetBoolean(UINTN token, bool value);

// Set by DxeServicesTableConstructor, or by DxeServicesTableLookup where it may stay null.
inline constinit EFI_DXE_SERVICES* gDS = nullptr;

Result<void> DxeServicesTableConstructor();
// For an image that can do without the table: firmware that is no PI firmware has none.
Result<void> DxeServicesTableLookup();

// The functions below need this constructor.
Result<void> HobListConstructor();

EFI_HOB_GENERIC_HEADER* HobLibGetList();
EFI_BOOT_MODE HobLibBootMode();

// The first such block at or behind `start`, or null. A block too short for its header ends the list.
EFI_HOB_GENERIC_HEADER* HobLibNextOfType(UINT16 type, EFI_HOB_GENERIC_HEADER* start);
EFI_HOB_GUID_TYPE* HobLibNextGuided(const EFI_GUID& name, EFI_HOB_GENERIC_HEADER* start);
EFI_HOB_GUID_TYPE* HobLibFirstGuided(const EFI_GUID& name);

// Where a search goes on behind a block that it found.
EFI_HOB_GENERIC_HEADER* HobAfter(EFI_HOB_GENERIC_HEADER* block);
MutableByteSpan HobData(EFI_HOB_GUID_TYPE& block);

// No kind of capsule is supported.
inline Result<void> CapsuleProcessImageNull(const EFI_CAPSULE_HEADER* /*capsule*/) { return Error(EFI_UNSUPPORTED); }

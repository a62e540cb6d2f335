// The configuration database's own protocol. A value is named by its token number, or by a token space and a number
// within that.
#pragma once

#include "uefi/base.h"

// Told of a new value before it is stored.
using PCD_PROTOCOL_CALLBACK = void(EFIAPI*)(const EFI_GUID* space, UINTN token, void* data, UINTN size);

inline constexpr EFI_GUID gPcdProtocolGuid = "11b34006-d85b-4d0a-a290-d5a571310ef7"_guid;

struct PCD_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = gPcdProtocolGuid;

  void(EFIAPI* SetSku)(UINTN sku);

  UINT8(EFIAPI* Get8)(UINTN token);
  UINT16(EFIAPI* Get16)(UINTN token);
  UINT32(EFIAPI* Get32)(UINTN token);
  UINT64(EFIAPI* Get64)(UINTN token);
  void*(EFIAPI* GetPtr)(UINTN token);
  BOOLEAN(EFIAPI* GetBool)(UINTN token);
  UINTN(EFIAPI* GetSize)(UINTN token);

  UINT8(EFIAPI* Get8ByGuid)(const EFI_GUID* space, UINTN token);
  UINT16(EFIAPI* Get16ByGuid)(const EFI_GUID* space, UINTN token);
  UINT32(EFIAPI* Get32ByGuid)(const EFI_GUID* space, UINTN token);
  UINT64(EFIAPI* Get64ByGuid)(const EFI_GUID* space, UINTN token);
  void*(EFIAPI* GetPtrByGuid)(const EFI_GUID* space, UINTN token);
  BOOLEAN(EFIAPI* GetBoolByGuid)(const EFI_GUID* space, UINTN token);
  UINTN(EFIAPI* GetSizeByGuid)(const EFI_GUID* space, UINTN token);

  EFI_STATUS(EFIAPI* Set8)(UINTN token, UINT8 value);
  EFI_STATUS(EFIAPI* Set16)(UINTN token, UINT16 value);
  EFI_STATUS(EFIAPI* Set32)(UINTN token, UINT32 value);
  EFI_STATUS(EFIAPI* Set64)(UINTN token, UINT64 value);
  EFI_STATUS(EFIAPI* SetPtr)(UINTN token, UINTN* size, const void* buffer);
  EFI_STATUS(EFIAPI* SetBool)(UINTN token, BOOLEAN value);

  EFI_STATUS(EFIAPI* Set8ByGuid)(const EFI_GUID* space, UINTN token, UINT8 value);
  EFI_STATUS(EFIAPI* Set16ByGuid)(const EFI_GUID* space, UINTN token, UINT16 value);
  EFI_STATUS(EFIAPI* Set32ByGuid)(const EFI_GUID* space, UINTN token, UINT32 value);
  EFI_STATUS(EFIAPI* Set64ByGuid)(const EFI_GUID* space, UINTN token, UINT64 value);
  EFI_STATUS(EFIAPI* SetPtrByGuid)(const EFI_GUID* space, UINTN token, UINTN* size, const void* buffer);
  EFI_STATUS(EFIAPI* SetBoolByGuid)(const EFI_GUID* space, UINTN token, BOOLEAN value);

  // A null space stands for the plain token numbers.
  EFI_STATUS(EFIAPI* CallbackOnSet)(const EFI_GUID* space, UINTN token, PCD_PROTOCOL_CALLBACK callback);
  EFI_STATUS(EFIAPI* CancelCallback)(const EFI_GUID* space, UINTN token, PCD_PROTOCOL_CALLBACK callback);
  EFI_STATUS(EFIAPI* GetNextToken)(const EFI_GUID* space, UINTN* token);
  EFI_STATUS(EFIAPI* GetNextTokenSpace)(const EFI_GUID** space);
};
static_assert(sizeof(PCD_PROTOCOL) == 31 * 8);

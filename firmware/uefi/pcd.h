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

// The standard's protocol has the forms with a token space alone.

using EFI_PCD_PROTOCOL_CALLBACK = PCD_PROTOCOL_CALLBACK;

inline constexpr EFI_GUID EFI_PCD_PROTOCOL_GUID = "13a3f0f6-264a-3ef0-f2e0-dec512342f34"_guid;

struct EFI_PCD_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_PCD_PROTOCOL_GUID;

  void(EFIAPI* SetSku)(UINTN sku);

  UINT8(EFIAPI* Get8)(const EFI_GUID* space, UINTN token);
  UINT16(EFIAPI* Get16)(const EFI_GUID* space, UINTN token);
  UINT32(EFIAPI* Get32)(const EFI_GUID* space, UINTN token);
  UINT64(EFIAPI* Get64)(const EFI_GUID* space, UINTN token);
  void*(EFIAPI* GetPtr)(const EFI_GUID* space, UINTN token);
  BOOLEAN(EFIAPI* GetBool)(const EFI_GUID* space, UINTN token);
  UINTN(EFIAPI* GetSize)(const EFI_GUID* space, UINTN token);

  EFI_STATUS(EFIAPI* Set8)(const EFI_GUID* space, UINTN token, UINT8 value);
  EFI_STATUS(EFIAPI* Set16)(const EFI_GUID* space, UINTN token, UINT16 value);
  EFI_STATUS(EFIAPI* Set32)(const EFI_GUID* space, UINTN token, UINT32 value);
  EFI_STATUS(EFIAPI* Set64)(const EFI_GUID* space, UINTN token, UINT64 value);
  EFI_STATUS(EFIAPI* SetPtr)(const EFI_GUID* space, UINTN token, UINTN* size, const void* buffer);
  EFI_STATUS(EFIAPI* SetBool)(const EFI_GUID* space, UINTN token, BOOLEAN value);

  EFI_STATUS(EFIAPI* CallbackOnSet)(const EFI_GUID* space, UINTN token, EFI_PCD_PROTOCOL_CALLBACK callback);
  EFI_STATUS(EFIAPI* CancelCallback)(const EFI_GUID* space, UINTN token, EFI_PCD_PROTOCOL_CALLBACK callback);
  EFI_STATUS(EFIAPI* GetNextToken)(const EFI_GUID* space, UINTN* token);
  EFI_STATUS(EFIAPI* GetNextTokenSpace)(const EFI_GUID** space);
};
static_assert(sizeof(EFI_PCD_PROTOCOL) == 18 * sizeof(void*));

// What a token is, likewise in the database's own protocol and in the standard's.

enum EFI_PCD_TYPE : UINT32 {
  EFI_PCD_TYPE_8,
  EFI_PCD_TYPE_16,
  EFI_PCD_TYPE_32,
  EFI_PCD_TYPE_64,
  EFI_PCD_TYPE_BOOL,
  EFI_PCD_TYPE_PTR,
};

struct EFI_PCD_INFO {
  EFI_PCD_TYPE PcdType;
  UINTN PcdSize;
  CHAR8* PcdName;  // pool memory of the caller, or null
};
static_assert(sizeof(EFI_PCD_INFO) == 24);

inline constexpr EFI_GUID GET_PCD_INFO_PROTOCOL_GUID = "5be40f57-fa68-4610-bbbf-e9c5fcdad365"_guid;

struct GET_PCD_INFO_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = GET_PCD_INFO_PROTOCOL_GUID;

  EFI_STATUS(EFIAPI* GetInfo)(UINTN token, EFI_PCD_INFO* info);
  EFI_STATUS(EFIAPI* GetInfoByGuid)(const EFI_GUID* space, UINTN token, EFI_PCD_INFO* info);
  UINTN(EFIAPI* GetSku)();
};
static_assert(sizeof(GET_PCD_INFO_PROTOCOL) == 24);

inline constexpr EFI_GUID EFI_GET_PCD_INFO_PROTOCOL_GUID = "fd0f4478-0efd-461d-ba2d-e58c45fd5f5e"_guid;

struct EFI_GET_PCD_INFO_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_GET_PCD_INFO_PROTOCOL_GUID;

  EFI_STATUS(EFIAPI* GetInfo)(const EFI_GUID* space, UINTN token, EFI_PCD_INFO* info);
  UINTN(EFIAPI* GetSku)();
};
static_assert(sizeof(EFI_GET_PCD_INFO_PROTOCOL) == 16);

// The HII database protocol: the firmware's store of package lists.
#pragma once

#include "uefi/hii.h"

// Keeps the package lists that drivers register, from which strings, fonts, images and forms are
// later drawn. NewPackageList hands out the handle that the update, export and removal calls take,
// and the handle is dead once RemovePackageList succeeds. Code that wants to follow changes
// registers a callback for a package type and keeps the returned handle to unregister it.
inline constexpr EFI_GUID EFI_HII_DATABASE_PROTOCOL_GUID = "ef9fc172-a1b2-4693-b327-6d32fc416042"_guid;

using EFI_HII_DATABASE_NOTIFY_TYPE = UINTN;
// The events are single bits, so a new one must take an unused bit.
inline constexpr EFI_HII_DATABASE_NOTIFY_TYPE EFI_HII_DATABASE_NOTIFY_NEW_PACK = 0x01;
inline constexpr EFI_HII_DATABASE_NOTIFY_TYPE EFI_HII_DATABASE_NOTIFY_REMOVE_PACK = 0x02;
inline constexpr EFI_HII_DATABASE_NOTIFY_TYPE EFI_HII_DATABASE_NOTIFY_EXPORT_PACK = 0x04;
inline constexpr EFI_HII_DATABASE_NOTIFY_TYPE EFI_HII_DATABASE_NOTIFY_ADD_PACK = 0x08;

using EFI_HII_DATABASE_NOTIFY = EFI_STATUS(EFIAPI*)(UINT8 PackageType, const EFI_GUID* PackageGuid,
                                                    const EFI_HII_PACKAGE_HEADER* Package, EFI_HII_HANDLE Handle,
                                                    EFI_HII_DATABASE_NOTIFY_TYPE NotifyType);

struct EFI_HII_DATABASE_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_HII_DATABASE_PROTOCOL_GUID;

  // DriverHandle ties the list to the handle that carries the driver's protocols, such as the
  // config access one behind its forms. GetPackageListHandle reads it back.
  EFI_STATUS(EFIAPI* NewPackageList)(const EFI_HII_DATABASE_PROTOCOL* This,
                                     const EFI_HII_PACKAGE_LIST_HEADER* PackageList, EFI_HANDLE DriverHandle,
                                     EFI_HII_HANDLE* Handle);
  EFI_STATUS(EFIAPI* RemovePackageList)(const EFI_HII_DATABASE_PROTOCOL* This, EFI_HII_HANDLE Handle);
  // The handle stays the same, so ids held by others still lead to this list.
  EFI_STATUS(EFIAPI* UpdatePackageList)(const EFI_HII_DATABASE_PROTOCOL* This, EFI_HII_HANDLE Handle,
                                        const EFI_HII_PACKAGE_LIST_HEADER* PackageList);
  // HandleBufferLength is in bytes: three handles need 24. PackageGuid applies only when
  // PackageType is EFI_HII_PACKAGE_TYPE_GUID, and is null otherwise.
  EFI_STATUS(EFIAPI* ListPackageLists)(const EFI_HII_DATABASE_PROTOCOL* This, UINT8 PackageType,
                                       const EFI_GUID* PackageGuid, UINTN* HandleBufferLength, EFI_HII_HANDLE* Handle);
  // A null Handle exports all lists back to back; step from one to the next by its PackageLength.
  EFI_STATUS(EFIAPI* ExportPackageLists)(const EFI_HII_DATABASE_PROTOCOL* This, EFI_HII_HANDLE Handle,
                                         UINTN* BufferSize, EFI_HII_PACKAGE_LIST_HEADER* Buffer);
  EFI_STATUS(EFIAPI* RegisterPackageNotify)(const EFI_HII_DATABASE_PROTOCOL* This, UINT8 PackageType,
                                            const EFI_GUID* PackageGuid, EFI_HII_DATABASE_NOTIFY PackageNotifyFn,
                                            EFI_HII_DATABASE_NOTIFY_TYPE NotifyType, EFI_HANDLE* NotifyHandle);
  EFI_STATUS(EFIAPI* UnregisterPackageNotify)(const EFI_HII_DATABASE_PROTOCOL* This, EFI_HANDLE NotificationHandle);
  // Also a length in bytes, so two layouts need 32.
  EFI_STATUS(EFIAPI* FindKeyboardLayouts)(const EFI_HII_DATABASE_PROTOCOL* This, UINT16* KeyGuidBufferLength,
                                          EFI_GUID* KeyGuidBuffer);
  // A null KeyGuid asks for the current layout. The 23-byte record is only its fixed start, so ask
  // for the length first and allocate that much.
  EFI_STATUS(EFIAPI* GetKeyboardLayout)(const EFI_HII_DATABASE_PROTOCOL* This, const EFI_GUID* KeyGuid,
                                        UINT16* KeyboardLayoutLength, EFI_HII_KEYBOARD_LAYOUT* KeyboardLayout);
  EFI_STATUS(EFIAPI* SetKeyboardLayout)(const EFI_HII_DATABASE_PROTOCOL* This, const EFI_GUID* KeyGuid);
  EFI_STATUS(EFIAPI* GetPackageListHandle)(const EFI_HII_DATABASE_PROTOCOL* This, EFI_HII_HANDLE PackageListHandle,
                                           EFI_HANDLE* DriverHandle);
};
static_assert(sizeof(EFI_HII_DATABASE_PROTOCOL) == 88);

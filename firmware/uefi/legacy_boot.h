// The BIOS compatibility service: its table of boot devices, and booting from one of them.
#pragma once

#include "uefi/base.h"
#include "uefi/device_path.h"

// Boot priorities that are no place in the order.
inline constexpr UINT16 BBS_DO_NOT_BOOT_FROM = 0xFFFC;
inline constexpr UINT16 BBS_LOWEST_PRIORITY = 0xFFFD;
inline constexpr UINT16 BBS_UNPRIORITIZED_ENTRY = 0xFFFE;
inline constexpr UINT16 BBS_IGNORE_ENTRY = 0xFFFF;

struct [[gnu::packed]] BBS_TABLE {
  UINT16 BootPriority;
  UINT32 Bus;
  UINT32 Device;
  UINT32 Function;
  UINT8 Class;
  UINT8 SubClass;
  UINT16 MfgStringOffset;
  UINT16 MfgStringSegment;
  UINT16 DeviceType;
  UINT16 StatusFlags;
  UINT16 BootHandlerOffset;
  UINT16 BootHandlerSegment;
  UINT16 DescStringOffset;
  UINT16 DescStringSegment;
  UINT8 Reserved[37];  // the service's own
};
static_assert(offsetof(BBS_TABLE, DeviceType) == 20);
static_assert(sizeof(BBS_TABLE) == 69);

inline constexpr EFI_GUID LEGACY_BOOT_PROTOCOL_GUID = "db9a1e3d-45cb-4abb-853b-e5387fdb2e2d"_guid;

// As far as the boot manager uses it.
struct LEGACY_BOOT_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = LEGACY_BOOT_PROTOCOL_GUID;

  void* Int86;
  void* FarCall86;
  void* CheckPciRom;
  void* InstallPciRom;
  EFI_STATUS(EFIAPI* LegacyBoot)(LEGACY_BOOT_PROTOCOL* self, const BBS_BBS_DEVICE_PATH* device, UINT32 options_size,
                                 const void* options);
  void* UpdateKeyboardLedStatus;
  // The table stays the service's; the caller sets its priorities in place.
  EFI_STATUS(EFIAPI* GetBbsInfo)(LEGACY_BOOT_PROTOCOL* self, UINT16* disk_count, void** disks, UINT16* count,
                                 BBS_TABLE** table);
};
static_assert(sizeof(LEGACY_BOOT_PROTOCOL) == 56);

// The boot manager's variables: load options, hot keys, and what the firmware and the OS ask of each other.
#pragma once

#include "uefi/base.h"

inline constexpr UINT32 LOAD_OPTION_ACTIVE = 0x0001;
inline constexpr UINT32 LOAD_OPTION_FORCE_RECONNECT = 0x0002;
inline constexpr UINT32 LOAD_OPTION_HIDDEN = 0x0008;
inline constexpr UINT32 LOAD_OPTION_CATEGORY = 0x1F00;
inline constexpr UINT32 LOAD_OPTION_CATEGORY_BOOT = 0x0000;
inline constexpr UINT32 LOAD_OPTION_CATEGORY_APP = 0x0100;

// Followed by a terminated description, the list of device paths and the optional data.
struct [[gnu::packed]] EFI_LOAD_OPTION {
  UINT32 Attributes;
  UINT16 FilePathListLength;
};
static_assert(sizeof(EFI_LOAD_OPTION) == 6);

// The bits of the variable BootOptionSupport.
inline constexpr UINT32 EFI_BOOT_OPTION_SUPPORT_KEY = 0x001;
inline constexpr UINT32 EFI_BOOT_OPTION_SUPPORT_APP = 0x002;
inline constexpr UINT32 EFI_BOOT_OPTION_SUPPORT_SYSPREP = 0x010;
inline constexpr UINT32 EFI_BOOT_OPTION_SUPPORT_COUNT = 0x300;

// The fields of a key option's KeyData.
inline constexpr UINT32 EFI_KEY_OPTION_REVISION_MASK = 0x000000FF;
inline constexpr UINT32 EFI_KEY_OPTION_SHIFT_PRESSED = 0x00000100;
inline constexpr UINT32 EFI_KEY_OPTION_CONTROL_PRESSED = 0x00000200;
inline constexpr UINT32 EFI_KEY_OPTION_ALT_PRESSED = 0x00000400;
inline constexpr UINT32 EFI_KEY_OPTION_LOGO_PRESSED = 0x00000800;
inline constexpr UINT32 EFI_KEY_OPTION_MENU_PRESSED = 0x00001000;
inline constexpr UINT32 EFI_KEY_OPTION_SYS_REQ_PRESSED = 0x00002000;
inline constexpr UINT32 EFI_KEY_OPTION_INPUT_KEY_COUNT_MASK = 0xC0000000;
inline constexpr UINT32 EFI_KEY_OPTION_INPUT_KEY_COUNT_SHIFT = 30;

// Followed by as many EFI_INPUT_KEY as KeyData counts.
struct [[gnu::packed]] EFI_KEY_OPTION {
  UINT32 KeyData;
  UINT32 BootOptionCrc;
  UINT16 BootOption;
};
static_assert(sizeof(EFI_KEY_OPTION) == 10);

// The bits of the variables OsIndications and OsIndicationsSupported.
inline constexpr UINT64 EFI_OS_INDICATIONS_BOOT_TO_FW_UI = 0x01;
inline constexpr UINT64 EFI_OS_INDICATIONS_TIMESTAMP_REVOCATION = 0x02;
inline constexpr UINT64 EFI_OS_INDICATIONS_FILE_CAPSULE_DELIVERY_SUPPORTED = 0x04;
inline constexpr UINT64 EFI_OS_INDICATIONS_FMP_CAPSULE_SUPPORTED = 0x08;
inline constexpr UINT64 EFI_OS_INDICATIONS_CAPSULE_RESULT_VAR_SUPPORTED = 0x10;

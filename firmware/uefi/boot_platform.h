// What a platform may offer its boot manager: logos, a memory test, and its use of memory from boot to boot.
#pragma once

#include "uefi/base.h"
#include "uefi/graphics.h"

// A file of a firmware volume, whose first raw section is a BMP image.
inline constexpr EFI_GUID BOOT_LOGO_FILE_GUID = "aed5d0e1-69e0-4c51-8d3b-5beef1280419"_guid;

inline constexpr EFI_GUID BOOT_LOGO_REPORT_PROTOCOL_GUID = "a2a16a57-64ce-49ae-8354-1046452a3431"_guid;

// Is told which logo is on the screen, for the operating system. No pixels mean that there is none.
struct BOOT_LOGO_REPORT_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = BOOT_LOGO_REPORT_PROTOCOL_GUID;

  EFI_STATUS(EFIAPI* SetBootLogo)(BOOT_LOGO_REPORT_PROTOCOL* self, const EFI_GRAPHICS_OUTPUT_BLT_PIXEL* pixels, UINTN x,
                                  UINTN y, UINTN width, UINTN height);
};

enum class BadgeFormat : UINT32 { kBmp };

enum class BadgePlace : UINT32 {
  kTopLeft,
  kTop,
  kTopRight,
  kRight,
  kBottomRight,
  kBottom,
  kBottomLeft,
  kLeft,
  kCentre,
  kAboveCentre,
};

inline constexpr EFI_GUID BADGING_IMAGE_PROTOCOL_GUID = "442890df-7a36-4ae1-b6d6-259e1f3a1304"_guid;

struct BADGING_IMAGE_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = BADGING_IMAGE_PROTOCOL_GUID;

  // Gives the image at *instance, in pool memory that the caller frees, and counts on. Fails behind the last one.
  // The coordinates are distances from the edges that the place names.
  EFI_STATUS(EFIAPI* GetImage)(BADGING_IMAGE_PROTOCOL* self, UINT32* instance, BadgeFormat* format, UINT8** image,
                               UINTN* size, BadgePlace* place, UINTN* x, UINTN* y);
};

enum class MemoryTestLevel : UINT32 { kIgnore, kQuick, kSparse, kExtensive };

inline constexpr EFI_GUID MEMORY_TEST_PROTOCOL_GUID = "ebab95b2-7032-429f-af6c-1bda42685d3d"_guid;

struct MEMORY_TEST_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = MEMORY_TEST_PROTOCOL_GUID;

  // EFI_NO_MEDIA if there is nothing to test.
  EFI_STATUS(EFIAPI* Initialize)(MEMORY_TEST_PROTOCOL* self, MemoryTestLevel level, BOOLEAN* needs_ecc_initialization);
  // EFI_NOT_FOUND once all is tested.
  EFI_STATUS(EFIAPI* Step)(MEMORY_TEST_PROTOCOL* self, UINT64* tested, UINT64* total, BOOLEAN* found_error,
                           BOOLEAN abort);
  EFI_STATUS(EFIAPI* Finish)(MEMORY_TEST_PROTOCOL* self);
  EFI_STATUS(EFIAPI* TestCompatibleRange)(MEMORY_TEST_PROTOCOL* self, EFI_PHYSICAL_ADDRESS start, UINT64 length);
};

// Names a hand-off block with the pages set aside for each type of memory, a configuration table with those in use,
// and the vendor of the variable with those for the next boot. Each is an array that ends at kEndOfMemoryTypes.
inline constexpr EFI_GUID MEMORY_TYPE_INFORMATION_VARIABLE_GUID = "8dcd04e9-60c0-4742-bea8-15178c33e224"_guid;
inline constexpr UINT32 kEndOfMemoryTypes = 15;

struct MemoryTypeInformation {
  UINT32 type;
  UINT32 pages;
};

// Signalled when console input is first needed, on a platform that connects it no sooner.
inline constexpr EFI_GUID CONIN_CONNECT_EVENT_GROUP_GUID = "4d687379-a0a3-4d5b-9662-3e1aa4dbb4d5"_guid;

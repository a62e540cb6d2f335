// Comparing, matching and changing the case of text by a language's rules.
#pragma once

#include "uefi/base.h"

// Both versions have one layout; the first lists its languages by ISO 639-2, the second by RFC 4646.
inline constexpr EFI_GUID EFI_UNICODE_COLLATION_PROTOCOL_GUID = "1d85cd7f-f43d-11d2-9a0c-0090273fc14d"_guid;
inline constexpr EFI_GUID EFI_UNICODE_COLLATION_PROTOCOL2_GUID = "a4c751fc-23ae-4c3e-92e9-4964cf63f349"_guid;

struct EFI_UNICODE_COLLATION_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_UNICODE_COLLATION_PROTOCOL2_GUID;

  INTN(EFIAPI* StriColl)(EFI_UNICODE_COLLATION_PROTOCOL* self, const CHAR16* first, const CHAR16* second);
  BOOLEAN(EFIAPI* MetaiMatch)(EFI_UNICODE_COLLATION_PROTOCOL* self, const CHAR16* text, const CHAR16* pattern);
  void(EFIAPI* StrLwr)(EFI_UNICODE_COLLATION_PROTOCOL* self, CHAR16* text);
  void(EFIAPI* StrUpr)(EFI_UNICODE_COLLATION_PROTOCOL* self, CHAR16* text);
  void(EFIAPI* FatToStr)(EFI_UNICODE_COLLATION_PROTOCOL* self, UINTN fat_size, const CHAR8* fat, CHAR16* text);
  BOOLEAN(EFIAPI* StrToFat)(EFI_UNICODE_COLLATION_PROTOCOL* self, const CHAR16* text, UINTN fat_size, CHAR8* fat);
  const CHAR8* SupportedLanguages;
};
static_assert(sizeof(EFI_UNICODE_COLLATION_PROTOCOL) == 56);

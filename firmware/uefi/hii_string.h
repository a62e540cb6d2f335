// The HII string protocol: the strings of a registered package list, by language and id.
#pragma once

#include "uefi/hii.h"

// Adds, reads and replaces the strings of a package list. A string is found by list handle, id and
// language together, so one id stands for the same text in all translations.
inline constexpr EFI_GUID EFI_HII_STRING_PROTOCOL_GUID = "0fd96974-23aa-4cdc-b9cb-98d17750322a"_guid;

struct EFI_HII_STRING_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_HII_STRING_PROTOCOL_GUID;

  // StringId is an output; the new id is reserved in the list's other languages too.
  EFI_STATUS(EFIAPI* NewString)(const EFI_HII_STRING_PROTOCOL* This, EFI_HII_HANDLE PackageList,
                                EFI_STRING_ID* StringId, const CHAR8* Language, const CHAR16* LanguageName,
                                const CHAR16* String, const EFI_FONT_INFO* StringFontInfo);
  // StringSize is in bytes with the terminator: "OK" needs 6. If it is too small, the call fails
  // and stores the size needed.
  EFI_STATUS(EFIAPI* GetString)(const EFI_HII_STRING_PROTOCOL* This, const CHAR8* Language, EFI_HII_HANDLE PackageList,
                                EFI_STRING_ID StringId, CHAR16* String, UINTN* StringSize,
                                EFI_FONT_INFO** StringFontInfo);
  EFI_STATUS(EFIAPI* SetString)(const EFI_HII_STRING_PROTOCOL* This, EFI_HII_HANDLE PackageList, EFI_STRING_ID StringId,
                                const CHAR8* Language, const CHAR16* String, const EFI_FONT_INFO* StringFontInfo);
  // The codes are joined by semicolons: "en-US;fr-FR" takes 12 bytes with its terminator.
  EFI_STATUS(EFIAPI* GetLanguages)(const EFI_HII_STRING_PROTOCOL* This, EFI_HII_HANDLE PackageList, CHAR8* Languages,
                                   UINTN* LanguagesSize);
  EFI_STATUS(EFIAPI* GetSecondaryLanguages)(const EFI_HII_STRING_PROTOCOL* This, EFI_HII_HANDLE PackageList,
                                            const CHAR8* PrimaryLanguage, CHAR8* SecondaryLanguages,
                                            UINTN* SecondaryLanguagesSize);
};
static_assert(sizeof(EFI_HII_STRING_PROTOCOL) == 40);

// The boot manager's texts, and the variables that choose their language.
#pragma once

#include "bootvane/messages.h"
#include "lib/base/string.h"
#include "lib/services/language.h"
#include "uefi/hii.h"

namespace bootvane {

Result<void> RegisterModuleStrings();
// A text of msg:: in the user's language; empty if it can't be had.
String ModuleStringById(EFI_STRING_ID id);

// Registers the sample font, publishes the supported languages, and repairs Lang and PlatformLang.
void ApplyLanguageDefaults();

bool IsLangInSupportedLangCodes(AsciiView supported, AsciiView language, LanguageCodes codes);

// A variable's ASCII text, up to its terminator or else to its end.
Result<AsciiString> ReadLanguageVariable(const CHAR16* name, const EFI_GUID& vendor);
// With a terminator. A failure is reported.
void WriteLanguageVariable(const CHAR16* name, const EFI_GUID& vendor, UINT32 attributes, AsciiView text);

// PlatformLang, or the default where there is none.
Result<AsciiString> PlatformLanguage();

}  // namespace bootvane

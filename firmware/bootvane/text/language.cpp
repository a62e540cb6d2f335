#include "bootvane/text/language.h"

#include "bootvane/reports.h"
#include "bootvane/settings.h"
#include "bootvane/text/sample_font.h"
#include "lib/base/text.h"
#include "lib/hii/packages.h"
#include "lib/hii/strings.h"

namespace bootvane {
namespace {

constexpr EFI_GUID BOOT_MANAGER_STRING_PACKAGE_LIST_GUID = "61072c91-0a21-4713-a237-828f4010a642"_guid;

constinit EFI_HII_HANDLE gModuleStrings = nullptr;

void EnsureLanguageVariable(const CHAR16* name, AsciiView supported, AsciiView fallback, LanguageCodes codes) {
  const Result<AsciiString> language = ReadLanguageVariable(name, EFI_GLOBAL_VARIABLE);
  if (language.Status() == EFI_OUT_OF_RESOURCES) return;
  if (language && IsLangInSupportedLangCodes(supported, *language, codes)) return;
  ASSERT(IsLangInSupportedLangCodes(supported, fallback, codes));
  WriteLanguageVariable(name, EFI_GLOBAL_VARIABLE, kStoredRuntimeVariable, fallback);
}

}  // namespace

Result<void> RegisterModuleStrings() {
  gModuleStrings =
      TRY(HiiInstallPackageList(BOOT_MANAGER_STRING_PACKAGE_LIST_GUID, gImageHandle, {msg::kPackages})).Release();
  return {};
}

String ModuleStringById(EFI_STRING_ID id) {
  return gModuleStrings != nullptr ? HiiStringGet(gModuleStrings, id).ValueOr({}) : String();
}

void ApplyLanguageDefaults() {
  Ignore(RegisterSampleFont());
  if (!PcdNoIso639Variables) {
    WriteLanguageVariable(u"LangCodes", EFI_GLOBAL_VARIABLE, kVolatileRuntimeVariable, kIso639Languages);
    EnsureLanguageVariable(u"Lang", kIso639Languages, kDefaultIso639Language, LanguageCodes::kIso639);
  }
  WriteLanguageVariable(u"PlatformLangCodes", EFI_GLOBAL_VARIABLE, kVolatileRuntimeVariable, kPlatformLanguages);
  EnsureLanguageVariable(u"PlatformLang", kPlatformLanguages, kDefaultPlatformLanguage, LanguageCodes::kRfc4646);
}

bool IsLangInSupportedLangCodes(AsciiView supported, AsciiView language, LanguageCodes codes) {
  if (codes == LanguageCodes::kIso639) {
    constexpr size_t kCodeLength = 3;
    for (size_t start = 0; start < supported.size(); start += kCodeLength) {
      if (Mid(supported, start, kCodeLength) == Left(language, kCodeLength)) return true;
    }
    return false;
  }
  for (const AsciiView code : Split(supported, ';')) {
    if (!code.empty() && code == language) return true;
  }
  return false;
}

Result<AsciiString> ReadLanguageVariable(const CHAR16* name, const EFI_GUID& vendor) {
  const Bytes stored = TRY(ReadVariable(name, vendor));
  const AsciiView text(reinterpret_cast<const CHAR8*>(stored.data()), stored.size());
  return AsciiString::Copy(SplitOnce(text, 0).before);
}

void WriteLanguageVariable(const CHAR16* name, const EFI_GUID& vendor, UINT32 attributes, AsciiView text) {
  const Result<AsciiString> terminated = AsciiString::Copy(text);
  if (terminated) SetOrReport(name, vendor, attributes, BytesAt(terminated->CStr(), AsciiStrSize(text)));
}

Result<AsciiString> PlatformLanguage() {
  Result<AsciiString> language = ReadLanguageVariable(u"PlatformLang", EFI_GLOBAL_VARIABLE);
  return language.Status() == EFI_NOT_FOUND ? AsciiString::Copy(kDefaultPlatformLanguage) : std::move(language);
}

}  // namespace bootvane

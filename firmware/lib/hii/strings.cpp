#include "lib/hii/strings.h"

#include "lib/base/probe.h"
#include "lib/base/text.h"
#include "lib/hii/protocols.h"
#include "lib/services/language.h"
#include "lib/services/variable.h"

namespace {

// Most texts fit in this many characters, and so cost one call and one allocation.
constexpr size_t kUsualLength = 120;

// The text that `call` stores, as for ProbeAndFetch.
template <typename Char>
Result<BasicString<Char>> FetchText(auto&& call) {
  Vector<Char> text = TRY(ProbeAndFetch<Char>(call, kUsualLength));
  if (text.empty() || text.back() != 0) TRY(text.Append(0));
  return BasicString<Char>::Adopt(text.Release());
}

Result<AsciiString> BestLanguageOf(EFI_HII_HANDLE handle, AsciiView wanted) {
  AsciiString supported = TRY(HiiSupportedLanguagesGet(handle));
  // With one language there is nothing to choose, and every message is spared the reading of a variable.
  if (!supported.View().contains(';')) return supported;
  Result<Bytes> stored = ReadVariable(u"PlatformLang", EFI_GLOBAL_VARIABLE);
  if (stored.Status() == EFI_OUT_OF_RESOURCES) return Error(EFI_OUT_OF_RESOURCES);
  const Bytes variable = std::move(stored).ValueOr({});
  const AsciiView platform =
      SplitOnce(AsciiView(reinterpret_cast<const CHAR8*>(variable.data()), variable.size()), 0).before;
  const auto best = SelectBestLanguage(supported, LanguageCodes::kRfc4646, {wanted, platform, supported});
  if (!best) return Error(EFI_INVALID_LANGUAGE);
  return AsciiString::Copy(*best);
}

}  // namespace

Result<AsciiString> HiiSupportedLanguagesGet(EFI_HII_HANDLE handle) {
  ASSERT(handle != nullptr);
  return FetchText<CHAR8>([handle](UINTN* size, CHAR8* buffer) {
    return gHiiStringProtocol->GetLanguages(gHiiStringProtocol, handle, buffer, size);
  });
}

Result<String> HiiStringGet(EFI_HII_HANDLE handle, EFI_STRING_ID id, AsciiView language) {
  if (id == 0) return Error(EFI_NOT_FOUND);
  const AsciiString best = TRY(BestLanguageOf(handle, language));
  return FetchText<CHAR16>([&](UINTN* size, CHAR16* buffer) {
    return gHiiStringProtocol->GetString(gHiiStringProtocol, best.CStr(), handle, id, buffer, size, nullptr);
  });
}

Result<EFI_STRING_ID> HiiStringSet(EFI_HII_HANDLE handle, EFI_STRING_ID id, TextView text, AsciiView languages) {
  const AsciiString list = TRY(languages.empty() ? HiiSupportedLanguagesGet(handle) : AsciiString::Copy(languages));
  const String terminated = TRY(String::Copy(text));
  const EFI_HII_STRING_PROTOCOL* strings = gHiiStringProtocol;
  AsciiString language;
  for (const AsciiView entry : Split(list, ';')) {
    if (entry.empty() || (languages.empty() && entry.starts_with("x-UEFI"))) continue;
    TRY(language.Assign(entry));
    TRY(id == 0 ? strings->NewString(strings, handle, &id, language.CStr(), nullptr, terminated.CStr(), nullptr)
                : strings->SetString(strings, handle, id, language.CStr(), terminated.CStr(), nullptr));
  }
  if (language.empty()) return Error(EFI_INVALID_PARAMETER);
  return id;
}

Result<EFI_STRING_ID> HiiStringPool::Add(TextView text) {
  if (used_ == ids_.size()) TRY(ids_.Append(0));
  ids_[used_] = TRY(HiiStringSet(handle_, ids_[used_], text));
  return ids_[used_++];
}

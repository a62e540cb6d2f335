#include "formview/look/texts.h"

#include "formview/look/messages.h"
#include "lib/base/tables.h"

namespace formview {
namespace {

constexpr EFI_GUID CUSTOMIZED_DISPLAY_LIB_PACKAGE_LIST_GUID = "99fdc8fd-849b-4eba-ad13-fb9699c90a4d"_guid;

}  // namespace

constinit StringTable gLookTexts;

Result<String> FetchHiiString(EFI_STRING_ID id, EFI_HII_HANDLE handle) {
  Result<String> text = HiiStringGet(handle, id);
  if (text || text.Status() == EFI_OUT_OF_RESOURCES) return text;
  return String::Copy(u"!");
}

Result<void> StringTable::Load(const EFI_GUID& list, ByteSpan packages, EFI_STRING_ID last_id) {
  registration_ = TRY(HiiInstallPackageList(list, gImageHandle, {packages}));
  TRY(strings_.Resize(last_id + size_t{1}));
  for (EFI_STRING_ID id = 1; id <= last_id; ++id) strings_[id] = TRY(FetchHiiString(id, registration_));
  return {};
}

Result<void> DisplayLibConstructor() {
  return gLookTexts.Load(CUSTOMIZED_DISPLAY_LIB_PACKAGE_LIST_GUID, msg::kPackages, msg::kSaveChoices);
}

void DisplayLibDestructor() { gLookTexts = {}; }

}  // namespace formview

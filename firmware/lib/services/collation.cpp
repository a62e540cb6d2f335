#include "lib/services/collation.h"

#include "lib/device_path/text.h"
#include "lib/services/protocol.h"
#include "uefi/collation.h"

namespace {

constinit EFI_UNICODE_COLLATION_PROTOCOL* mSortUnicodeCollation = nullptr;

}  // namespace

INTN CompareStringsNoCase(const CHAR16* first, const CHAR16* second) {
  if (mSortUnicodeCollation == nullptr) {
    const Result<EFI_UNICODE_COLLATION_PROTOCOL*> located = LocateProtocol<EFI_UNICODE_COLLATION_PROTOCOL>();
    ASSERT_EFI_ERROR(located.Status());
    mSortUnicodeCollation = *located;
  }
  return mSortUnicodeCollation->StriColl(mSortUnicodeCollation, first, second);
}

INTN CompareDevicePathsByText(DeviceNodes first, DeviceNodes second) {
  if (first == second) return 0;
  const Result<String> first_text = DevPathRenderText(first);
  if (!first_text) return -1;
  const Result<String> second_text = DevPathRenderText(second);
  if (!second_text) return 1;
  return CompareStringsNoCase(*first_text, *second_text);
}

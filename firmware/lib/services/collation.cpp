#include "lib/services/collation.h"

#include <algorithm>

#include "lib/device_path/text.h"
#include "lib/services/protocol.h"
#include "uefi/collation.h"

namespace {

constinit EFI_UNICODE_COLLATION_PROTOCOL* gSortUnicodeCollation = nullptr;

EFI_UNICODE_COLLATION_PROTOCOL* Collation() {
  if (gSortUnicodeCollation == nullptr) {
    const Result<EFI_UNICODE_COLLATION_PROTOCOL*> located = LocateProtocol<EFI_UNICODE_COLLATION_PROTOCOL>();
    ASSERT_EFI_ERROR(located.Status());
    gSortUnicodeCollation = *located;
  }
  return gSortUnicodeCollation;
}

}  // namespace

INTN CompareStringsNoCase(const CHAR16* first, const CHAR16* second) {
  return Collation()->StriColl(Collation(), first, second);
}

INTN CompareStringsNoCase(TextView first, TextView second) {
  const size_t common = std::min(first.size(), second.size());
  for (size_t i = 0; i < common; ++i) {
    const CHAR16 one[] = {first[i], 0};
    const CHAR16 other[] = {second[i], 0};
    if (const INTN order = CompareStringsNoCase(one, other); order != 0) return order;
  }
  return first.size() == second.size() ? 0 : (first.size() < second.size() ? -1 : 1);
}

bool MatchesPattern(const CHAR16* name, const CHAR16* pattern) {
  return Collation()->MetaiMatch(Collation(), name, pattern) != 0;
}

INTN CompareDevicePathsByText(DeviceNodes first, DeviceNodes second) {
  if (first == second) return 0;
  const Result<String> first_text = DevPathRenderText(first);
  if (!first_text) return -1;
  const Result<String> second_text = DevPathRenderText(second);
  if (!second_text) return 1;
  return CompareStringsNoCase(*first_text, *second_text);
}

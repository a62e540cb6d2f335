// Three-way comparers for sorting: negative when the first sorts before the second. Those that ignore letter case ask
// the firmware's collation protocol, whose absence is an assertion failure.
#pragma once

#include "lib/base/text.h"
#include "lib/device_path/device_path.h"

INTN CompareStringsNoCase(const CHAR16* first, const CHAR16* second);
inline INTN CompareStringsNoCase(const String& first, const String& second) {
  return CompareStringsNoCase(first.CStr(), second.CStr());
}
// The same for texts that need not be terminated: compared in place, a character at a time, so that nothing is copied
// and nothing can fail. Where one is the start of the other, the shorter sorts first.
INTN CompareStringsNoCase(TextView first, TextView second);

// Whether a name fits a pattern with "*", "?" and "[a-z]", without regard to case.
bool MatchesPattern(const CHAR16* name, const CHAR16* pattern);
// Whether a pattern may match more than the one name that it spells.
constexpr bool HasWildcards(TextView pattern) { return pattern.find_first_of(u"*?[") != TextView::npos; }

inline INTN CompareStringsExact(TextView first, TextView second) { return StrCompare(first, second); }

// Renders both paths on every call, so a long list is better sorted by texts rendered once. An empty path sorts first,
// and so does one that there is no memory to render.
INTN CompareDevicePathsByText(DeviceNodes first, DeviceNodes second);

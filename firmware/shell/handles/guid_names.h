// The names under which the shell shows GUIDs: the built-in ones, and those that applications register.
#pragma once

#include "lib/base/string.h"

namespace shell {

inline constexpr TextView kUnknownGuidName = u"UnknownDevice";

// kUnknownGuidName for a GUID that has none.
Result<String> HandleParsingGuidToName(const EFI_GUID& guid);
// Without regard to case; a built-in name hides a registered one. EFI_NOT_FOUND when no GUID has the name.
Result<EFI_GUID> HandleParsingNameToGuid(TextView name);
// EFI_ACCESS_DENIED for a GUID that has a name.
Result<void> HandleParsingRegisterGuidName(const EFI_GUID& guid, TextView name);

// Forgets the registered names and the handles' numbers.
void HandleParsingDestructor();

}  // namespace shell

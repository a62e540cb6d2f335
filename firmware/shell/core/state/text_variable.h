// UEFI variables that hold one UCS-2 text, as shell variables and aliases do.
#pragma once

#include "lib/base/string.h"
#include "lib/services/variable.h"

namespace shell {

constexpr UINT32 TextVariableAttributes(bool is_volatile) {
  return is_volatile ? kVolatileBootVariable : kStoredBootVariable;
}

struct TextVariable {
  String text;
  UINT32 attributes;
};

// The text ends at its first NUL, or with the data.
Result<TextVariable> ReadTextVariable(const CHAR16* name, const EFI_GUID& vendor);

// Creates or replaces a variable, whatever attributes it had. A failure leaves the old value.
Result<void> WriteTextVariable(const CHAR16* name, const EFI_GUID& vendor, const String& text, UINT32 attributes);

}  // namespace shell

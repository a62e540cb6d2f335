// The boot manager's global variables, such as Boot000A and BootOrder: their names, and how they are all written.
#pragma once

#include <optional>

#include "lib/base/bytes.h"

// A prefix and four upper-case hexadecimal digits.
class NumberedName {
 public:
  NumberedName(TextView prefix, UINT16 number);

  // The number in a name that is spelt just so.
  static std::optional<UINT16> Parse(TextView prefix, TextView name);

  const CHAR16* CStr() const [[clang::lifetimebound]] { return text_; }
  TextView View() const [[clang::lifetimebound]] { return text_; }

 private:
  CHAR16 text_[sizeof "Driver0000"];
};

// The lowest number up to `highest` that is neither listed nor a variable's. EFI_NOT_FOUND if there is none.
Result<UINT16> FindFreeNumber(TextView prefix, std::span<const UINT16> listed, UINT16 highest);

// With these attributes, even where the variable had others. No bytes delete it, if it is there.
Result<void> StoreVariable(const CHAR16* name, const EFI_GUID& vendor, UINT32 attributes, ByteSpan data);
// The same for a global variable that is non-volatile and for the runtime.
Result<void> StoreBootVariable(const CHAR16* name, ByteSpan data);

// The "-guid" option of the commands that work on variables.
#pragma once

#include "lib/base/number.h"
#include "lib/shell/command.h"
#include "uefi/runtime_services.h"

namespace shell::debug1 {

// The standard's own GUID when the option is absent. A failure has been announced.
inline Result<EFI_GUID> VendorOption(Invocation& call) {
  const std::optional<TextView> text = TRY(call.CheckedValue(u"-guid"));
  if (!text) return EFI_GLOBAL_VARIABLE;
  const Result<EFI_GUID> vendor = ParseGuid(*text);
  if (!vendor) return call.InvalidArgument(*text);
  return *vendor;
}

}  // namespace shell::debug1

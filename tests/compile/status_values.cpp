// The twin of bare_statuses.cpp, compiled the same way without -verify: what it says in place of a bare status builds.
#include "lib/base/result.h"
#include "uefi/form_display.h"

Result<UINT64> Find() { return Error(EFI_NOT_FOUND); }

Result<UINT64> Succeed() { return 0; }

Result<UINT64> Warn() { return StatusValue(EFI_WARN_STALE_DATA); }

Result<UINT64> Choose(bool found) { return StatusValue(found ? EFI_SUCCESS : EFI_NOT_FOUND); }

Result<UINT64> Refuse() {
  constexpr NamedStatus kRefusal = EFI_ACCESS_DENIED;
  return Error(kRefusal);
}

Result<UINT64> Wait() { return StatusValue(EFI_NOT_AVAILABLE_YET); }

Result<bool> Ask() { return Error(EFI_ACCESS_DENIED); }

// Where no value is asked for, a status is a result as it always was, and TRY takes both kinds.
Result<void> Close() { return EFI_NOT_FOUND; }

EFI_STATUS EFIAPI Adapter() {
  TRY(Close());
  TRY(EFI_WARN_STALE_DATA);
  return EFI_SUCCESS;
}

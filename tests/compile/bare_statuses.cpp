// Statuses returned where a number is the value. The build's compiler checks this file with -verify: each return must
// fail for the reason written above it, as a call of Result's deleted constructor, and nothing else may fail.
#include "lib/base/result.h"
#include "uefi/form_display.h"

// expected-note@lib/base/result.h:* 7 {{explicitly marked deleted here}}

// expected-error@+1 {{from 'NamedStatus' to 'Result<UINT64>' (aka 'Result<unsigned long>') invokes a deleted function}}
Result<UINT64> Find() { return EFI_NOT_FOUND; }

// expected-error@+1 {{from 'NamedStatus' to 'Result<UINT64>' (aka 'Result<unsigned long>') invokes a deleted function}}
Result<UINT64> Succeed() { return EFI_SUCCESS; }

// expected-error@+1 {{from 'NamedStatus' to 'Result<UINT64>' (aka 'Result<unsigned long>') invokes a deleted function}}
Result<UINT64> Warn() { return EFI_WARN_STALE_DATA; }

// expected-error@+1 {{from 'NamedStatus' to 'Result<UINT64>' (aka 'Result<unsigned long>') invokes a deleted function}}
Result<UINT64> Choose(bool found) { return found ? EFI_SUCCESS : EFI_NOT_FOUND; }

Result<UINT64> Refuse() {
  constexpr NamedStatus kRefusal = EFI_ACCESS_DENIED;
  // expected-error-re@+1 {{from 'const NamedStatus' to 'Result<UINT64>' {{.*}} invokes a deleted function}}
  return kRefusal;
}

// expected-error-re@+1 {{from 'const NamedStatus' to 'Result<UINT64>' {{.*}} invokes a deleted function}}
Result<UINT64> Wait() { return EFI_NOT_AVAILABLE_YET; }

// expected-error@+1 {{from 'NamedStatus' to 'Result<bool>' invokes a deleted function}}
Result<bool> Ask() { return EFI_ACCESS_DENIED; }

// What Debian's build of libfdt expects of a C library, beyond what every image has.

#if !__STDC_HOSTED__

#include "lib/base/assert.h"

// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" {

extern const uintptr_t __stack_chk_guard = 0x5A17'C3E9'0D0A'FF00;

[[noreturn]] void __stack_chk_fail() {
  AssertionFailed(__FILE__, __LINE__, "stack overrun");
  __builtin_trap();
}
}
// NOLINTEND(bugprone-reserved-identifier)

#endif

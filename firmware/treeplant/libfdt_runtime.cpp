// What Debian's build of libfdt expects of a C library, beyond what every image has.

#if !__STDC_HOSTED__

#include "lib/base/assert.h"

// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" {

size_t strnlen(const char* text, size_t most) {
  size_t length = 0;
  while (length < most && text[length] != '\0') ++length;
  return length;
}

const char* strrchr(const char* text, int wanted) {
  const char* last = nullptr;
  do {
    if (*text == static_cast<char>(wanted)) last = text;
  } while (*text++ != '\0');
  return last;
}

extern const uintptr_t __stack_chk_guard = 0x5A17'C3E9'0D0A'FF00;

[[noreturn]] void __stack_chk_fail() {
  AssertionFailed(__FILE__, __LINE__, "stack overrun");
  __builtin_trap();
}
}
// NOLINTEND(bugprone-reserved-identifier)

#endif

// What differs in the sanitized board. The poisoning macros do nothing in the other one.
#pragma once

#include <sanitizer/asan_interface.h>

namespace board {

inline constexpr bool kSanitized = __has_feature(address_sanitizer);

}  // namespace board

// What the compiler and the standard library's headers expect of a run-time library, for the images that have none.

#if !__STDC_HOSTED__

#include "lib/base/assert.h"

namespace {

[[noreturn]] void Stop(const char* reason) {
  AssertionFailed(__FILE__, __LINE__, reason);
  __builtin_trap();
}

}  // namespace

// NOLINTBEGIN(bugprone-reserved-identifier)
namespace std {
[[noreturn]] void __throw_out_of_range_fmt(const char* reason, ...) { Stop(reason); }
}  // namespace std

extern "C" void __cxa_pure_virtual() { Stop("pure virtual call"); }
// NOLINTEND(bugprone-reserved-identifier)

// Virtual destructors refer to these, but objects are only ever freed by their owners.
void operator delete(void* /*object*/) noexcept { Stop("delete"); }
void operator delete(void* /*object*/, size_t /*size*/) noexcept { Stop("delete"); }

extern "C" size_t strlen(const char* text) {
  size_t length = 0;
  while (text[length] != '\0') ++length;
  return length;
}

extern "C" void* memchr(const void* start, int value, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(start);
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] == static_cast<unsigned char>(value)) return const_cast<unsigned char*>(bytes + i);
  }
  return nullptr;
}

#endif

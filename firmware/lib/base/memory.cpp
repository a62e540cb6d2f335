#include "lib/base/memory.h"

#include "lib/base/assert.h"

namespace {

// Whether a range of at least one byte ends within the address space.
bool IsAddressable(const void* buffer, size_t length) {
  return length - 1 <= UINTPTR_MAX - reinterpret_cast<UINTN>(buffer);
}

}  // namespace

void* MemZero(void* buffer, size_t length) {
  ASSERT(buffer != nullptr || length == 0);
  return MemFill(buffer, length, 0);
}

void* MemFill(void* buffer, size_t length, UINT8 value) {
  if (length == 0) return buffer;
  ASSERT(IsAddressable(buffer, length));
  return __builtin_memset(buffer, value, length);
}

void* MemFill16(void* buffer, size_t length, UINT16 value) {
  if (length == 0) return buffer;
  ASSERT(buffer != nullptr && IsAddressable(buffer, length));
  ASSERT(reinterpret_cast<UINTN>(buffer) % sizeof value == 0 && length % sizeof value == 0);
  for (size_t i = 0; i < length / sizeof value; ++i) static_cast<UINT16*>(buffer)[i] = value;
  return buffer;
}

void* MemCopy(void* destination, const void* source, size_t length) {
  if (length == 0) return destination;
  ASSERT(IsAddressable(destination, length) && IsAddressable(source, length));
  return __builtin_memmove(destination, source, length);
}

INTN MemCompare(const void* first, const void* second, size_t length) {
  if (length == 0 || first == second) return 0;
  ASSERT(first != nullptr && second != nullptr);
  ASSERT(IsAddressable(first, length) && IsAddressable(second, length));
  if (__builtin_memcmp(first, second, length) == 0) return 0;
  // Only the sign of memcmp's result is defined.
  const auto* left = static_cast<const UINT8*>(first);
  const auto* right = static_cast<const UINT8*>(second);
  size_t i = 0;
  while (i < length - 1 && left[i] == right[i]) ++i;
  return left[i] - right[i];
}

void* GuidCopy(void* destination, const void* source) { return MemCopy(destination, source, sizeof(EFI_GUID)); }

bool GuidEquals(const void* first, const void* second) { return MemCompare(first, second, sizeof(EFI_GUID)) == 0; }

// The four memory routines that the compiler calls in a freestanding image. Every access is aligned, since firmware
// may run with alignment checks on; each call works in the widest unit to which both ranges can be aligned.
#include "uefi/base.h"

// A Linux program keeps the C library's, which the sanitizers watch.
#if !__STDC_HOSTED__

namespace {

template <typename Unit>
struct [[gnu::may_alias]] Cell {
  Unit value;
};

template <typename Unit>
Unit Load(const UINT8* from) {
  return reinterpret_cast<const Cell<Unit>*>(from)->value;
}

template <typename Unit>
void Store(UINT8* to, Unit value) {
  reinterpret_cast<Cell<Unit>*>(to)->value = value;
}

// A pair of registers.
using Block = unsigned __int128;

UINTN Address(const void* pointer) { return reinterpret_cast<UINTN>(pointer); }

template <typename Unit>
[[clang::no_builtin]] void MoveInUnits(UINT8* to, const UINT8* from, size_t length) {
  if (Address(to) - Address(from) >= length) {
    size_t i = 0;
    for (; i < length && Address(to + i) % sizeof(Unit) != 0; ++i) to[i] = from[i];
    for (; length - i >= sizeof(Unit); i += sizeof(Unit)) Store(to + i, Load<Unit>(from + i));
    for (; i < length; ++i) to[i] = from[i];
    return;
  }
  size_t end = length;
  for (; end > 0 && Address(to + end) % sizeof(Unit) != 0; --end) to[end - 1] = from[end - 1];
  for (; end >= sizeof(Unit); end -= sizeof(Unit))
    Store(to + end - sizeof(Unit), Load<Unit>(from + end - sizeof(Unit)));
  for (; end > 0; --end) to[end - 1] = from[end - 1];
}

}  // namespace

extern "C" {

[[clang::no_builtin]] void* memmove(void* destination, const void* source, size_t length) {
  auto* to = static_cast<UINT8*>(destination);
  const auto* from = static_cast<const UINT8*>(source);
  const UINTN distance = Address(to) - Address(from);
  if (distance % sizeof(Block) == 0) {
    MoveInUnits<Block>(to, from, length);
  } else if (distance % sizeof(UINT64) == 0) {
    MoveInUnits<UINT64>(to, from, length);
  } else if (distance % sizeof(UINT32) == 0) {
    MoveInUnits<UINT32>(to, from, length);
  } else if (distance % sizeof(UINT16) == 0) {
    MoveInUnits<UINT16>(to, from, length);
  } else {
    MoveInUnits<UINT8>(to, from, length);
  }
  return destination;
}

[[gnu::alias("memmove")]] void* memcpy(void* destination, const void* source, size_t length);

[[clang::no_builtin]] void* memset(void* destination, int value, size_t length) {
  auto* to = static_cast<UINT8*>(destination);
  const auto byte = static_cast<UINT8>(value);
  const UINT64 word = byte * (UINT64_MAX / UINT8_MAX);
  size_t i = 0;
  for (; i < length && Address(to + i) % sizeof word != 0; ++i) to[i] = byte;
  for (; length - i >= sizeof word; i += sizeof word) Store(to + i, word);
  for (; i < length; ++i) to[i] = byte;
  return destination;
}

[[clang::no_builtin]] int memcmp(const void* first, const void* second, size_t length) {
  const auto* left = static_cast<const UINT8*>(first);
  const auto* right = static_cast<const UINT8*>(second);
  size_t i = 0;
  if ((Address(left) | Address(right)) % sizeof(UINT64) == 0) {
    while (length - i >= sizeof(UINT64) && Load<UINT64>(left + i) == Load<UINT64>(right + i)) i += sizeof(UINT64);
  }
  for (; i < length; ++i) {
    if (left[i] != right[i]) return left[i] - right[i];
  }
  return 0;
}

[[gnu::alias("memcmp")]] int bcmp(const void* first, const void* second, size_t length);

}  // extern "C"

#endif

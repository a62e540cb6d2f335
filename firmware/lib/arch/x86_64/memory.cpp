// The four memory routines that the compiler calls in a freestanding image. Short ranges take a few overlapping
// unaligned moves, long ones the processor's string instructions.
#include "uefi/base.h"

// A Linux program keeps the C library's, which the sanitizers watch.
#if !__STDC_HOSTED__

namespace {

using Block = UINT8 __attribute__((vector_size(16)));

// Below this length a loop of blocks beats the start-up cost of a string instruction.
constexpr size_t kStringInstructionMinimum = 512;

template <typename Unit>
Unit Load(const UINT8* from) {
  Unit value;
  __builtin_memcpy_inline(&value, from, sizeof value);
  return value;
}

template <typename Unit>
void Store(UINT8* to, Unit value) {
  __builtin_memcpy_inline(to, &value, sizeof value);
}

// Moves one to two units' worth of bytes. Both loads come first, so the ranges may overlap.
template <typename Unit>
void MoveEnds(UINT8* to, const UINT8* from, size_t length) {
  const Unit head = Load<Unit>(from);
  const Unit tail = Load<Unit>(from + length - sizeof(Unit));
  Store(to, head);
  Store(to + length - sizeof(Unit), tail);
}

template <typename Unit>
void FillEnds(UINT8* to, Unit value, size_t length) {
  Store(to, value);
  Store(to + length - sizeof(Unit), value);
}

void MoveShort(UINT8* to, const UINT8* from, size_t length) {
  if (length >= sizeof(Block)) return MoveEnds<Block>(to, from, length);
  if (length >= sizeof(UINT64)) return MoveEnds<UINT64>(to, from, length);
  if (length >= sizeof(UINT32)) return MoveEnds<UINT32>(to, from, length);
  if (length >= sizeof(UINT16)) return MoveEnds<UINT16>(to, from, length);
  if (length != 0) *to = *from;
}

[[clang::no_builtin]] void MoveForwards(UINT8* to, const UINT8* from, size_t length) {
  const size_t last = length - sizeof(Block);
  const Block tail = Load<Block>(from + last);
  for (size_t i = 0; i < last; i += sizeof(Block)) Store(to + i, Load<Block>(from + i));
  Store(to + last, tail);
}

[[clang::no_builtin]] void MoveBackwards(UINT8* to, const UINT8* from, size_t length) {
  const Block head = Load<Block>(from);
  for (size_t end = length; end > sizeof(Block); end -= sizeof(Block)) {
    Store(to + end - sizeof(Block), Load<Block>(from + end - sizeof(Block)));
  }
  Store(to, head);
}

bool StartsInside(const void* start, const void* range, size_t length) {
  return reinterpret_cast<UINTN>(start) - reinterpret_cast<UINTN>(range) < length;
}

}  // namespace

extern "C" {

[[clang::no_builtin]] void* memmove(void* destination, const void* source, size_t length) {
  auto* to = static_cast<UINT8*>(destination);
  const auto* from = static_cast<const UINT8*>(source);
  if (length <= 2 * sizeof(Block)) {
    MoveShort(to, from, length);
  } else if (StartsInside(to, from, length)) {
    MoveBackwards(to, from, length);
  } else if (length < kStringInstructionMinimum || StartsInside(from, to, length)) {
    MoveForwards(to, from, length);
  } else {
    asm volatile("rep movsb" : "+D"(to), "+S"(from), "+c"(length) : : "memory");
  }
  return destination;
}

[[gnu::alias("memmove")]] void* memcpy(void* destination, const void* source, size_t length);

[[clang::no_builtin]] void* memset(void* destination, int value, size_t length) {
  auto* to = static_cast<UINT8*>(destination);
  const auto byte = static_cast<UINT8>(value);
  const UINT64 word = byte * (UINT64_MAX / UINT8_MAX);
  if (length >= kStringInstructionMinimum) {
    asm volatile("rep stosb" : "+D"(to), "+c"(length) : "a"(byte) : "memory");
  } else if (length >= sizeof(Block)) {
    const Block block = Block{} + byte;
    for (size_t i = 0; i + sizeof(Block) < length; i += sizeof(Block)) Store(to + i, block);
    Store(to + length - sizeof(Block), block);
  } else if (length >= sizeof(UINT64)) {
    FillEnds(to, word, length);
  } else if (length >= sizeof(UINT32)) {
    FillEnds(to, static_cast<UINT32>(word), length);
  } else if (length >= sizeof(UINT16)) {
    FillEnds(to, static_cast<UINT16>(word), length);
  } else if (length != 0) {
    *to = byte;
  }
  return destination;
}

[[clang::no_builtin]] int memcmp(const void* first, const void* second, size_t length) {
  const auto* left = static_cast<const UINT8*>(first);
  const auto* right = static_cast<const UINT8*>(second);
  size_t i = 0;
  while (length - i >= sizeof(UINT64) && Load<UINT64>(left + i) == Load<UINT64>(right + i)) i += sizeof(UINT64);
  for (; i < length; ++i) {
    if (left[i] != right[i]) return left[i] - right[i];
  }
  return 0;
}

[[gnu::alias("memcmp")]] int bcmp(const void* first, const void* second, size_t length);

}  // extern "C"

#endif

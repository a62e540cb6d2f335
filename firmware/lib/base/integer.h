// Integer routines: checked shifts and divisions, byte swaps, and little-endian access at any address.
#pragma once

#include <bit>

#include "lib/base/assert.h"
#include "uefi/base.h"

static_assert(std::endian::native == std::endian::little);

inline UINT64 LShiftU64(UINT64 operand, UINTN count) {
  ASSERT(count < 64);
  return operand << count;
}

inline UINT64 RShiftU64(UINT64 operand, UINTN count) {
  ASSERT(count < 64);
  return operand >> count;
}

// The low 64 bits of the product.
constexpr UINT64 MulU64x32(UINT64 multiplicand, UINT32 multiplier) { return multiplicand * multiplier; }
constexpr UINT64 MulU64x64(UINT64 multiplicand, UINT64 multiplier) { return multiplicand * multiplier; }

template <typename Remainder>
struct Division {
  UINT64 quotient;
  Remainder remainder;
};

inline Division<UINT64> DivU64x64Remainder(UINT64 dividend, UINT64 divisor) {
  ASSERT(divisor != 0);
  return {dividend / divisor, dividend % divisor};
}

inline Division<UINT32> DivU64x32Remainder(UINT64 dividend, UINT32 divisor) {
  const auto [quotient, remainder] = DivU64x64Remainder(dividend, divisor);
  return {quotient, static_cast<UINT32>(remainder)};
}

inline UINT64 DivU64x32(UINT64 dividend, UINT32 divisor) { return DivU64x32Remainder(dividend, divisor).quotient; }
inline UINT32 ModU64x32(UINT64 dividend, UINT32 divisor) { return DivU64x32Remainder(dividend, divisor).remainder; }

constexpr UINT16 ByteSwapU16(UINT16 value) { return __builtin_bswap16(value); }
constexpr UINT32 ByteSwapU32(UINT32 value) { return __builtin_bswap32(value); }
constexpr UINT64 ByteSwapU64(UINT64 value) { return __builtin_bswap64(value); }

// -1 when no bit is set.
constexpr INTN LowestSetBitIndex32(UINT32 operand) { return operand == 0 ? -1 : std::countr_zero(operand); }

template <typename T>
T UnalignedRead(const void* buffer) {
  ASSERT(buffer != nullptr);
  T value;
  __builtin_memcpy(&value, buffer, sizeof value);
  return value;
}

template <typename T>
T UnalignedWrite(void* buffer, T value) {
  ASSERT(buffer != nullptr);
  __builtin_memcpy(buffer, &value, sizeof value);
  return value;
}

inline UINT16 UnalignedRead16(const void* buffer) { return UnalignedRead<UINT16>(buffer); }
inline UINT32 UnalignedRead32(const void* buffer) { return UnalignedRead<UINT32>(buffer); }
inline UINT64 UnalignedRead64(const void* buffer) { return UnalignedRead<UINT64>(buffer); }
inline UINT16 UnalignedWrite16(void* buffer, UINT16 value) { return UnalignedWrite(buffer, value); }
inline UINT32 UnalignedWrite32(void* buffer, UINT32 value) { return UnalignedWrite(buffer, value); }
inline UINT64 UnalignedWrite64(void* buffer, UINT64 value) { return UnalignedWrite(buffer, value); }

// A number as it lies on the wire, at any address.
#pragma once

#include <bit>

template <typename T>
struct [[gnu::packed]] BigEndian {
  constexpr BigEndian() = default;
  constexpr BigEndian(T value) : swapped(std::byteswap(value)) {}
  constexpr operator T() const { return std::byteswap(T{swapped}); }

  T swapped;
};

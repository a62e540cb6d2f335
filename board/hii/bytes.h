// Records and texts as the bytes that packages are made of.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "uefi/base.h"

namespace board {

template <typename T>
std::span<const UINT8> RawBytes(const T* items, size_t count = 1) {
  return {reinterpret_cast<const UINT8*>(items), count * sizeof(T)};
}

template <typename Char>
std::span<const UINT8> TerminatedBytes(const std::basic_string<Char>& text) {
  return RawBytes(text.c_str(), text.size() + 1);
}

inline void AppendBytes(std::vector<UINT8>& to, std::span<const UINT8> bytes) {
  to.insert(to.end(), bytes.begin(), bytes.end());
}

template <typename Char>
void AppendTerminated(std::vector<UINT8>& to, const std::basic_string<Char>& text) {
  AppendBytes(to, TerminatedBytes(text));
}

}  // namespace board

// Numbers in the board's reports.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>

namespace board {

inline std::string Hex(uint64_t value) {
  // Two digits for each byte is the most that base 16 needs, so to_chars can't run out of room.
  char digits[2 * sizeof(value)];
  return "0x" + std::string(digits, std::to_chars(digits, std::end(digits), value, 16).ptr);
}

inline std::string Hex(const void* pointer) { return Hex(reinterpret_cast<uintptr_t>(pointer)); }

}  // namespace board

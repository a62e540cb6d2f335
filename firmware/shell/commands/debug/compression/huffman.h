// Huffman codes from frequencies.
#pragma once

#include <span>

#include "uefi/base.h"

namespace shell::debug1 {

inline constexpr size_t kMostHuffmanSymbols = 510;

// Gives each symbol that occurs a canonical code of at most 16 bits, and returns the root of the tree. `frequency` has
// room for the inner nodes behind the symbols; the root's entry ends up as the total. A root below `lengths.size()` is
// the only symbol, or 0 for none, and then every length is 0.
size_t HuffmanBuildTree(std::span<UINT16> frequency, std::span<UINT8> lengths, std::span<UINT16> codes);

}  // namespace shell::debug1

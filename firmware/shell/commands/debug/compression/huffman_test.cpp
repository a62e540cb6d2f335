#include "shell/commands/debug/compression/huffman.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace shell::debug1 {
namespace {

// Frequencies that grow like Fibonacci numbers make a tree one level deeper for each symbol: 20 levels for these 21,
// which the 16-bit limit must fold back. The rarest symbols take the longest codes, and the code stays complete.
TEST(HuffmanBuildTree, FoldsATreeDeeperThanSixteenLevels) {
  std::vector<UINT16> frequency = {1, 1};
  while (frequency.size() < 21) frequency.push_back(frequency.end()[-1] + frequency.end()[-2]);
  const size_t symbols = frequency.size();
  frequency.resize(2 * symbols - 1);
  std::vector<UINT8> lengths(symbols);
  std::vector<UINT16> codes(symbols);

  const size_t root = HuffmanBuildTree(frequency, lengths, codes);
  EXPECT_EQ(root, 2 * symbols - 2);
  EXPECT_EQ(frequency[root], 28656);
  EXPECT_EQ(lengths, (std::vector<UINT8>{16, 16, 16, 16, 16, 16, 16, 16, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(codes,
            (std::vector<UINT16>{0xFFF8, 0xFFF9, 0xFFFA, 0xFFFB, 0xFFFC, 0xFFFD, 0xFFFE, 0xFFFF, 0x1FFE, 0x0FFE, 0x07FE,
                                 0x03FE, 0x01FE, 0x00FE, 0x007E, 0x003E, 0x001E, 0x000E, 0x0006, 0x0002, 0x0000}));
}

// A symbol alone in its set has no code at all, and a set of none answers 0.
TEST(HuffmanBuildTree, GivesASingleSymbolNoBits) {
  for (const std::optional<size_t> only :
       {std::optional<size_t>(), std::optional<size_t>(7), std::optional<size_t>(13)}) {
    std::vector<UINT16> frequency(27);
    if (only) frequency[*only] = 5;
    std::vector<UINT8> lengths(14, 9);
    std::vector<UINT16> codes(14);
    EXPECT_EQ(HuffmanBuildTree(frequency, lengths, codes), only.value_or(0));
    EXPECT_EQ(lengths, std::vector<UINT8>(14));
  }
}

}  // namespace
}  // namespace shell::debug1

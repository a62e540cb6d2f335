// The second half of the encoder: gathers literals and matches, and writes them as Huffman-coded blocks.
#pragma once

#include "lib/base/bytes.h"

namespace shell::debug1 {

inline constexpr int kShortestMatch = 3;
inline constexpr int kLongestMatch = 256;
inline constexpr int kPositionBits = 13;
// A symbol is a literal byte, or this plus the length of a match.
inline constexpr UINT32 kMatchSymbolBase = 256 - kShortestMatch;

// A Huffman code over at most `kSymbols` symbols, of at most 16 bits each.
template <size_t kSymbols>
struct CodeSet {
  // The inner nodes of the tree follow the symbols.
  UINT16 frequency[2 * kSymbols - 1];
  UINT8 length[kSymbols];
  UINT16 code[kSymbols];
};

// Some kilobytes large, so not for the stack.
class BlockCoder {
 public:
  // The blocks are appended to `output`.
  explicit BlockCoder(Bytes& output) : output_(output) {}

  Result<void> HuffmanEncoderReset();
  // `position` is a match's distance less one.
  Result<void> CompressEmitSymbol(UINT32 symbol, UINT32 position);
  Result<void> HuffmanFinish();

 private:
  static constexpr size_t kCharacters = kMatchSymbolBase + kLongestMatch + 1;
  static constexpr size_t kPositions = kPositionBits + 1;
  static constexpr size_t kCodeLengths = 19;

  Result<void> HuffmanWriteBlock();
  void WriteCharacterSet(size_t root);
  void WriteShortSet(std::span<const UINT8> lengths, size_t root, int count_bits, size_t special_index);
  void WriteSymbols(size_t count);
  void BitWriterPut(int count, UINT32 bits);
  void PutCode(const auto& set, size_t symbol) { BitWriterPut(set.length[symbol], set.code[symbol]); }

  // Each group of eight symbols begins with a byte that flags its matches. A literal takes one byte, a match three.
  Bytes staging_;
  size_t staged_ = 0;
  size_t flags_at_ = 0;
  UINT8 flag_ = 0;

  CodeSet<kCharacters> characters_ = {};
  CodeSet<kPositions> positions_ = {};

  Bytes& output_;
  UINT8* cursor_ = nullptr;  // while a block is written
  UINT32 pending_ = 0;       // its low `pending_count_` bits
  int pending_count_ = 0;
};

}  // namespace shell::debug1

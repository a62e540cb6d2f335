#include "shell/commands/debug/compression/block_coder.h"

#include "shell/commands/debug/compression/huffman.h"

namespace shell::debug1 {
namespace {

constexpr size_t kLargestStaging = 16384;
constexpr size_t kSmallestStaging = 4096;
constexpr size_t kLargestGroup = 1 + 8 * 3;
constexpr UINT8 kFirstFlag = 0x80;
// A staged byte never takes more than two when coded; this is more than the code tables can add.
constexpr size_t kRoomForTables = 2048;

// The widths of the counts in a block's head.
constexpr int kBlockSizeBits = 16;
constexpr int kCodeLengthCountBits = 5;
constexpr int kCharacterCountBits = 9;
constexpr int kPositionCountBits = 4;

// The code-length set has three symbols for runs of unused characters; length k is symbol k + 2.
constexpr size_t kOneZero = 0;
constexpr size_t kShortRun = 1;
constexpr size_t kLongRun = 2;
constexpr size_t kShortestShortRun = 3;
constexpr size_t kShortestLongRun = 20;
constexpr int kShortRunBits = 4;
constexpr size_t kLongestShortRun = kShortestShortRun + (1 << kShortRunBits) - 1;
// Behind the lengths of those three symbols, two bits count the zeros that follow.
constexpr size_t kAfterRunSymbols = 3;
constexpr size_t kNoSpecialIndex = 0;

std::span<const UINT8> WithoutTrailingZeros(std::span<const UINT8> lengths) {
  while (!lengths.empty() && lengths.back() == 0) lengths = lengths.first(lengths.size() - 1);
  return lengths;
}

size_t BuildTree(auto& set) { return HuffmanBuildTree(set.frequency, set.length, set.code); }

// Spells code lengths in the code-length set:  emit(symbol, count of extra bits, extra bits)
void SpellLengths(std::span<const UINT8> lengths, auto emit) {
  for (size_t i = 0; i < lengths.size(); ++i) {
    size_t run = 0;
    for (; lengths[i] == 0; ++i) ++run;  // the last length is not 0
    if (run >= kShortestLongRun) {
      emit(kLongRun, kCharacterCountBits, run - kShortestLongRun);
    } else {
      for (; run > kLongestShortRun || (run > 0 && run < kShortestShortRun); --run) emit(kOneZero, 0, 0);
      if (run > 0) emit(kShortRun, kShortRunBits, run - kShortestShortRun);
    }
    emit(lengths[i] + kLongRun, 0, 0);
  }
}

}  // namespace

// With less memory the blocks are shorter.
Result<void> BlockCoder::HuffmanEncoderReset() {
  for (size_t capacity = kLargestStaging; capacity >= kSmallestStaging; capacity = capacity / 10 * 9) {
    if (staging_.Resize(capacity)) return {};
  }
  return Error(EFI_OUT_OF_RESOURCES);
}

Result<void> BlockCoder::CompressEmitSymbol(UINT32 symbol, UINT32 position) {
  UINT8* staging = staging_.data();
  flag_ >>= 1;
  if (flag_ == 0) {
    if (staging_.size() - staged_ < kLargestGroup) TRY(HuffmanWriteBlock());
    flag_ = kFirstFlag;
    flags_at_ = staged_;
    staging[staged_++] = 0;
  }
  staging[staged_++] = static_cast<UINT8>(symbol);
  ++characters_.frequency[symbol];
  if (symbol > UINT8_MAX) {
    staging[flags_at_] |= flag_;
    staging[staged_++] = static_cast<UINT8>(position >> 8);
    staging[staged_++] = static_cast<UINT8>(position);
    ++positions_.frequency[std::bit_width(position)];
  }
  return {};
}

Result<void> BlockCoder::HuffmanFinish() {
  TRY(HuffmanWriteBlock());
  if (pending_count_ == 0) return {};
  return output_.Append(static_cast<UINT8>(pending_ << (8 - pending_count_)));
}

Result<void> BlockCoder::HuffmanWriteBlock() {
  const size_t start = output_.size();
  TRY(output_.Resize(start + 2 * staged_ + kRoomForTables));
  cursor_ = output_.data() + start;

  const size_t root = BuildTree(characters_);
  const UINT16 count = characters_.frequency[root];
  BitWriterPut(kBlockSizeBits, count);
  WriteCharacterSet(root);
  WriteShortSet(positions_.length, BuildTree(positions_), kPositionCountBits, kNoSpecialIndex);
  WriteSymbols(count);

  output_.Truncate(static_cast<size_t>(cursor_ - output_.data()));
  characters_ = {};
  positions_ = {};
  staged_ = 0;
  return {};
}

// A set of one symbol is written as a count of 0 and that symbol, which then takes no bits.
void BlockCoder::WriteCharacterSet(size_t root) {
  const std::span<const UINT8> lengths = WithoutTrailingZeros(characters_.length);
  CodeSet<kCodeLengths> spelling = {};
  SpellLengths(lengths, [&](size_t symbol, int, size_t) { ++spelling.frequency[symbol]; });
  WriteShortSet(spelling.length, BuildTree(spelling), kCodeLengthCountBits, kAfterRunSymbols);

  BitWriterPut(kCharacterCountBits, static_cast<UINT32>(lengths.size()));
  if (lengths.empty()) BitWriterPut(kCharacterCountBits, static_cast<UINT32>(root));
  SpellLengths(lengths, [&](size_t symbol, int extra_count, size_t extra) {
    PutCode(spelling, symbol);
    BitWriterPut(extra_count, static_cast<UINT32>(extra));
  });
}

void BlockCoder::WriteShortSet(std::span<const UINT8> lengths, size_t root, int count_bits, size_t special_index) {
  constexpr int kLengthBits = 3;
  constexpr int kFirstUnaryLength = (1 << kLengthBits) - 1;
  constexpr int kZeroCountBits = 2;

  const size_t count = WithoutTrailingZeros(lengths).size();
  BitWriterPut(count_bits, static_cast<UINT32>(count));
  if (count == 0) BitWriterPut(count_bits, static_cast<UINT32>(root));
  for (size_t i = 0; i < count;) {
    const int length = lengths[i++];
    if (length < kFirstUnaryLength) {
      BitWriterPut(kLengthBits, length);
    } else {
      BitWriterPut(length - kLengthBits, (1U << (length - kLengthBits)) - 2);  // ones, and then a zero
    }
    if (i != special_index) continue;
    while (i < special_index + (1 << kZeroCountBits) - 1 && lengths[i] == 0) ++i;
    BitWriterPut(kZeroCountBits, static_cast<UINT32>(i - special_index));
  }
}

void BlockCoder::WriteSymbols(size_t count) {
  const UINT8* next = staging_.data();
  UINT32 flags = 0;
  for (size_t i = 0; i < count; ++i) {
    flags = i % 8 == 0 ? *next++ : flags << 1;
    if ((flags & kFirstFlag) == 0) {
      PutCode(characters_, *next++);
      continue;
    }
    PutCode(characters_, next[0] + UINT8_MAX + 1U);
    const UINT32 position = UINT32{next[1]} << 8 | next[2];
    next += 3;
    // The code gives the position's width, which implies its highest bit.
    const int width = static_cast<int>(std::bit_width(position));
    PutCode(positions_, width);
    if (width > 1) BitWriterPut(width - 1, position - std::bit_floor(position));
  }
}

// At most 16 bits, the most significant first.
void BlockCoder::BitWriterPut(int count, UINT32 bits) {
  pending_ = pending_ << count | bits;
  for (pending_count_ += count; pending_count_ >= 8; pending_count_ -= 8) {
    *cursor_++ = static_cast<UINT8>(pending_ >> (pending_count_ - 8));
  }
}

}  // namespace shell::debug1

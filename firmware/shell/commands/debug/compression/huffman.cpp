#include "shell/commands/debug/compression/huffman.h"

#include "lib/base/assert.h"

namespace shell::debug1 {
namespace {

constexpr size_t kLongestCode = 16;
using LengthCounts = UINT16[kLongestCode + 1];

// The nodes that have no parent yet, the rarest on top.
class NodeHeap {
 public:
  NodeHeap(std::span<const UINT16> frequency, size_t symbols) : frequency_(frequency) {
    for (size_t symbol = 0; symbol < symbols; ++symbol) {
      if (frequency[symbol] != 0) nodes_[++size_] = static_cast<UINT16>(symbol);
    }
    for (size_t i = size_ / 2; i >= 1; --i) SiftDown(i);
  }

  size_t size() const { return size_; }
  UINT16 Top() const { return nodes_[1]; }
  void Pop() { ReplaceTop(nodes_[size_--]); }
  void ReplaceTop(UINT16 node) {
    nodes_[1] = node;
    SiftDown(1);
  }

 private:
  void SiftDown(size_t at) {
    const UINT16 node = nodes_[at];
    for (size_t child = 2 * at; child <= size_; child = 2 * at) {
      if (child < size_ && frequency_[nodes_[child]] > frequency_[nodes_[child + 1]]) ++child;
      if (frequency_[node] <= frequency_[nodes_[child]]) break;
      nodes_[at] = nodes_[child];
      at = child;
    }
    nodes_[at] = node;
  }

  std::span<const UINT16> frequency_;
  UINT16 nodes_[kMostHuffmanSymbols + 1] = {};  // from 1 on
  size_t size_ = 0;
};

// Leaves that were too deep have been counted at the longest length, which overfills the code. Each turn takes one of
// them and hangs it beside the deepest leaf that has room below it.
void LimitLengths(LengthCounts& counts) {
  UINT32 filled = 0;
  for (size_t length = 1; length <= kLongestCode; ++length) filled += UINT32{counts[length]} << (kLongestCode - length);
  for (; filled != 1U << kLongestCode; --filled) {
    size_t length = kLongestCode - 1;
    while (counts[length] == 0) --length;
    --counts[kLongestCode];
    --counts[length];
    counts[length + 1] += 2;
  }
}

void AssignCodes(const LengthCounts& counts, std::span<const UINT8> lengths, std::span<UINT16> codes) {
  UINT16 next[kLongestCode + 2] = {};
  for (size_t length = 1; length <= kLongestCode; ++length) {
    next[length + 1] = static_cast<UINT16>((next[length] + counts[length]) << 1);
  }
  for (size_t symbol = 0; symbol < lengths.size(); ++symbol) codes[symbol] = next[lengths[symbol]]++;
}

}  // namespace

size_t HuffmanBuildTree(std::span<UINT16> frequency, std::span<UINT8> lengths, std::span<UINT16> codes) {
  const size_t symbols = lengths.size();
  ASSERT(symbols <= kMostHuffmanSymbols);
  for (UINT8& length : lengths) length = 0;
  NodeHeap heap(frequency, symbols);
  if (heap.size() < 2) {
    codes[heap.Top()] = 0;
    return heap.Top();
  }

  // Until the codes are known, their array lists the leaves, the rarest first.
  size_t leaves = 0;
  UINT16 parent[2 * kMostHuffmanSymbols - 1];
  auto root = static_cast<UINT16>(symbols - 1);
  const auto adopt_top = [&] {
    if (heap.Top() < symbols) codes[leaves++] = heap.Top();
    parent[heap.Top()] = root;
    return frequency[heap.Top()];
  };
  while (heap.size() > 1) {
    ++root;
    const UINT16 rarest = adopt_top();
    heap.Pop();
    frequency[root] = static_cast<UINT16>(rarest + adopt_top());
    heap.ReplaceTop(root);
  }

  LengthCounts counts = {};
  for (const UINT16 leaf : codes.first(leaves)) {
    size_t depth = 0;
    for (UINT16 node = leaf; node != root && depth < kLongestCode; node = parent[node]) ++depth;
    ++counts[depth];
  }
  LimitLengths(counts);
  for (size_t length = kLongestCode, leaf = 0; length > 0; --length) {
    for (size_t i = 0; i < counts[length]; ++i) lengths[codes[leaf++]] = static_cast<UINT8>(length);
  }
  AssignCodes(counts, lengths, codes);
  return root;
}

}  // namespace shell::debug1

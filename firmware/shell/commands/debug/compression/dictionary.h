// The first half of the encoder: a window that slides over the source, and a trie of the strings that begin in it.
#pragma once

#include "shell/commands/debug/compression/block_coder.h"

namespace shell::debug1 {

// Some 240 KiB large, so not for the stack.
class Dictionary {
 public:
  struct Match {
    int length;
    int position;  // the distance back to it, less one
  };

  explicit Dictionary(ByteSpan source);

  bool AtEnd() const { return remaining_ <= 0; }
  UINT8 CurrentByte() const { return window_[current_]; }
  // The longest earlier string that the source goes on with from here.
  Match CurrentMatch() const {
    return {match_length_ < remaining_ ? match_length_ : remaining_, (current_ - match_position_ - 1) & (kWindow - 1)};
  }
  // Moves on by `count` bytes: the rest of a match in one call.
  void DictAdvance(int count = 1);

 private:
  // 0 is none, and the inner nodes follow. From kWindow on a number has two meanings: as a parent it is the root of a
  // first byte, and as a child the leaf of the string that began at that place in the window.
  using Node = UINT16;

  static constexpr int kWindow = 1 << kPositionBits;
  static constexpr int kBranches = kWindow + 256;
  static constexpr int kNodes = 2 * kWindow;
  static constexpr int kHeadBits = 15;
  // Marks a position that has not been carried up to the node's parent yet.
  static constexpr UINT16 kNotCarried = 0x8000;

  // An inner node or a root.
  struct Branch {
    UINT16 position;  // a recent place where its string begins
    UINT8 level;      // the length of its string
    UINT8 child_count;
  };
  // What a search for a child reads of a node lies together.
  struct Links {
    Node next;  // in its chain of children, or in the free list
    Node previous;
    Node parent;
    UINT8 edge;  // the byte that leads to the node from its parent
  };

  // Children are found through hashed chains, whose heads are numbered after the nodes. A chain holds the children of
  // several parents and bytes, so each node keeps the byte of the edge above it.
  static Node ChainOf(Node parent, UINT8 byte) {
    const UINT32 key = static_cast<UINT32>(parent) << 8 | byte;
    return static_cast<Node>(kNodes + ((key * 0x9E3779B1u) >> (32 - kHeadBits)));
  }
  Node& NextOf(Node link) { return link < kNodes ? links_[link].next : heads_[link - kNodes]; }
  // A stored position at or above the current one dates from before the window last moved.
  int InWindow(int stored) const {
    const int position = stored & ~kNotCarried;
    return position >= current_ ? position - kWindow : position;
  }

  void Read(int at, int count);
  Node DictFindChild(Node parent, UINT8 byte);
  void DictAddChild(Node parent, UINT8 byte, Node child);
  void Unlink(Node node);
  void Replace(Node old, Node node);
  void DictSplit(Node old);
  Node ResumeFromLastMatch();
  void DictInsert();
  int CarryPositionUp(Node node);
  void DictRemove();

  ByteSpan source_;  // what is not in the window yet
  int remaining_ = 0;
  Node current_ = kWindow;
  int match_length_ = 0;
  int match_position_ = 0;
  Node free_ = 1;

  UINT8 window_[2 * kWindow + kLongestMatch + sizeof(UINT64)] = {};  // with room to compare by words
  Branch branches_[kBranches] = {};
  Links links_[kNodes] = {};
  Node heads_[1 << kHeadBits] = {};
};

}  // namespace shell::debug1

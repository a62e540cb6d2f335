#include "shell/commands/debug/compression/dictionary.h"

namespace shell::debug1 {
namespace {

// How many bytes, up to `limit`, two strings have in common, given that their first `known` are the same. It compares
// whole words, and so looks at a few bytes beyond the limit.
int CommonLength(const UINT8* one, const UINT8* other, int known, int limit) {
  for (int length = known; length < limit; length += sizeof(UINT64)) {
    UINT64 words[2];
    __builtin_memcpy(&words[0], one + length, sizeof(UINT64));
    __builtin_memcpy(&words[1], other + length, sizeof(UINT64));
    if (words[0] == words[1]) continue;
    length += std::countr_zero(words[0] ^ words[1]) / 8;
    return length < limit ? length : limit;
  }
  return limit;
}

}  // namespace

Dictionary::Dictionary(ByteSpan source) : source_(source) {
  for (int root = kWindow; root < kBranches; ++root) branches_[root].level = 1;
  for (Node node = 1; node < kWindow - 1; ++node) links_[node].next = node + 1;
  Read(kWindow, kWindow + kLongestMatch);
  DictInsert();
}

void Dictionary::Read(int at, int count) {
  if (source_.size() < static_cast<size_t>(count)) count = static_cast<int>(source_.size());
  if (count > 0) __builtin_memcpy(window_ + at, source_.data(), count);
  source_ = source_.subspan(count);
  remaining_ += count;
}

// This runs for every byte of the source, and calls would take a good part of its time.
[[gnu::flatten]] void Dictionary::DictAdvance(int count) {
  for (; count > 0; --count) {
    --remaining_;
    if (++current_ == 2 * kWindow) {
      __builtin_memmove(window_, window_ + kWindow, kWindow + kLongestMatch);
      Read(kWindow + kLongestMatch, kWindow);
      current_ = kWindow;
    }
    DictRemove();
    DictInsert();
  }
}

Dictionary::Node Dictionary::DictFindChild(Node parent, UINT8 byte) {
  links_[0].parent = parent;  // ends the search at the chain's end
  links_[0].edge = byte;
  Node child = heads_[ChainOf(parent, byte) - kNodes];
  while (links_[child].parent != parent || links_[child].edge != byte) child = links_[child].next;
  return child;
}

void Dictionary::DictAddChild(Node parent, UINT8 byte, Node child) {
  const Node head = ChainOf(parent, byte);
  const Node first = std::exchange(heads_[head - kNodes], child);
  links_[child] = {.next = first, .previous = head, .parent = parent, .edge = byte};
  links_[first].previous = child;
  ++branches_[parent].child_count;
}

void Dictionary::Unlink(Node node) {
  const Node before = links_[node].previous;
  const Node after = links_[node].next;
  NextOf(before) = after;
  links_[after].previous = before;
}

// Puts a node in another's place, in its chain and below its parent.
void Dictionary::Replace(Node old, Node node) {
  Links& links = links_[node] = links_[old];
  links_[old].parent = 0;
  NextOf(links.previous) = node;
  links_[links.next].previous = node;
}

// Cuts the edge above a node where the current string departs from it.
void Dictionary::DictSplit(Node old) {
  const Node node = std::exchange(free_, links_[free_].next);
  Replace(old, node);
  branches_[node].child_count = 0;
  branches_[node].level = static_cast<UINT8>(match_length_);
  branches_[node].position = current_;
  DictAddChild(node, window_[match_position_ + match_length_], old);
  DictAddChild(node, window_[current_ + match_length_], current_);
}

// The current string shares all but the first byte of the last match with the string one byte further on, so the
// search may begin on the way up from that string's leaf.
Dictionary::Node Dictionary::ResumeFromLastMatch() {
  --match_length_;
  auto node = static_cast<Node>((match_position_ + 1) | kWindow);
  while (links_[node].parent == 0) node = links_[node].next;
  while (branches_[links_[node].parent].level >= match_length_) node = links_[node].parent;

  Node above = links_[node].parent;
  for (; (branches_[above].position & kNotCarried) != 0; above = links_[above].parent)
    branches_[above].position = current_;
  if (above < kWindow) branches_[above].position = current_ | kNotCarried;
  return node;
}

// Enters the current string, and finds its longest match on the way.
void Dictionary::DictInsert() {
  const UINT8* text = window_ + current_;
  const auto descend_from = [this, text](Node parent) {
    const Node child = DictFindChild(parent, text[match_length_]);
    if (child == 0) {
      DictAddChild(parent, text[match_length_], current_);
    } else {
      ++match_length_;
    }
    return child;
  };

  Node node = 0;
  if (match_length_ > kShortestMatch) {
    node = ResumeFromLastMatch();
  } else {
    match_length_ = 1;
    node = descend_from(kWindow + text[0]);
  }
  for (; node != 0; node = descend_from(node)) {
    const bool is_leaf = node >= kWindow;
    const int limit = is_leaf ? kLongestMatch : branches_[node].level;
    match_position_ = InWindow(is_leaf ? node : branches_[node].position);
    const UINT8* earlier = window_ + match_position_;
    const int length = match_length_ = CommonLength(text, earlier, match_length_, limit);

    if (length < limit) return DictSplit(node);
    if (length >= kLongestMatch) {
      // The new leaf stands for both strings, and the old one points to it.
      Replace(node, current_);
      links_[node].next = current_;
      return;
    }
    branches_[node].position = current_;
  }
}

// Hands a node's position to those above it before the node goes, and returns that position.
int Dictionary::CarryPositionUp(Node node) {
  const int own = InWindow(branches_[node].position);
  int latest = own;
  for (Node above = links_[node].parent; above < kWindow; above = links_[above].parent) {
    const bool was_carried = (branches_[above].position & kNotCarried) == 0;
    if (InWindow(branches_[above].position) > latest) latest = InWindow(branches_[above].position);
    branches_[above].position = static_cast<UINT16>(latest | kWindow | (was_carried ? kNotCarried : 0));
    if (was_carried) break;
  }
  return own;
}

// Drops the string that is leaving the window, whose leaf has the number that the current one needs.
void Dictionary::DictRemove() {
  const Node parent = std::exchange(links_[current_].parent, 0);
  if (parent == 0) return;
  Unlink(current_);
  if (parent >= kWindow || --branches_[parent].child_count > 1) return;

  // A node with one child is dissolved.
  const Node child = DictFindChild(parent, window_[CarryPositionUp(parent) + branches_[parent].level]);
  Unlink(child);
  Replace(parent, child);
  links_[parent].next = std::exchange(free_, parent);
}

}  // namespace shell::debug1

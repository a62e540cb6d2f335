// A sequence that keeps its spare room where it was last changed, so that an edit costs as much as its distance from
// the one before, however long the sequence is.
#pragma once

#include "lib/base/vector.h"

namespace shell::debug1::editors {

template <typename T>
  requires std::is_trivially_copyable_v<T>
class GapBuffer {
 public:
  GapBuffer() = default;
  explicit GapBuffer(Vector<T> items) : items_(std::move(items)) {}

  size_t size() const { return items_.size() - gap_size_; }
  T& operator[](size_t index) { return items_[SlotOf(index)]; }
  const T& operator[](size_t index) const { return items_[SlotOf(index)]; }

  // The items must not be the buffer's own. A failure changes nothing.
  Result<void> Insert(size_t index, std::span<const T> items) {
    if (items.size() > gap_size_) TRY(Grow(items.size()));
    MoveGap(index);
    for (const T& item : items) items_[gap_start_++] = item;
    gap_size_ -= items.size();
    return {};
  }

  void Erase(size_t index, size_t count) {
    MoveGap(index);
    ASSERT(count <= size() - index);
    gap_size_ += count;
  }

  // A range in one piece, which holds until the next call that is not const.
  std::span<const T> Range(size_t index, size_t count) {
    if (index < gap_start_ && gap_start_ < index + count) MoveGap(index + count);
    return items_.Span().subspan(SlotOf(index), count);
  }

 private:
  size_t SlotOf(size_t index) const { return index < gap_start_ ? index : index + gap_size_; }

  void MoveGap(size_t index) {
    ASSERT(index <= size());
    const size_t from = std::exchange(gap_start_, index);
    if (gap_size_ == 0) return;
    T* items = items_.data();
    if (index < from) __builtin_memmove(items + index + gap_size_, items + index, (from - index) * sizeof(T));
    if (index > from) __builtin_memmove(items + from, items + from + gap_size_, (index - from) * sizeof(T));
  }

  // Not by doubling: a large file must fit beside its copy.
  Result<void> Grow(size_t count) {
    constexpr size_t kLeastSpare = 64;
    const size_t used = size();
    const size_t spare = count + used / 16 + kLeastSpare;
    Vector<T> larger;
    TRY(larger.Reserve(used + spare));
    TRY(larger.AppendAll(Range(0, used)));
    TRY(larger.Resize(used + spare));
    items_ = std::move(larger);
    gap_start_ = used;
    gap_size_ = spare;
    return {};
  }

  Vector<T> items_;
  size_t gap_start_ = 0;
  size_t gap_size_ = 0;
};

}  // namespace shell::debug1::editors

// Sorting in place: n log n on any input, with a bounded stack and no allocation. The sort is not stable, but input
// that is already in order stays as it is.
#pragma once

#include <span>
#include <utility>

#include "uefi/base.h"

// The elements of one sort, by index. One copy of the algorithm serves every element type through it.
class Sortable {
 public:
  virtual bool Less(size_t first, size_t second) = 0;
  virtual void Swap(size_t first, size_t second) = 0;

  void Sort(size_t count);

 protected:
  ~Sortable() = default;

 private:
  void QuickSortRecurse(size_t begin, size_t end, unsigned splits_left);
  size_t Partition(size_t begin, size_t end);
  void InsertionSort(size_t begin, size_t end);
  void HeapSort(size_t begin, size_t end);
  void SiftDown(size_t begin, size_t node, size_t count);
};

// Sorts a span, a Vector or an array so that less(later, earlier) holds for no pair.
template <typename Range, typename LessFunction>
void Sort(Range&& range, LessFunction less) {
  using Span = decltype(std::span(range));
  struct Elements final : Sortable {
    Elements(Span span, LessFunction& function) : items(span), is_less(function) {}
    bool Less(size_t first, size_t second) override { return is_less(items[first], items[second]); }
    void Swap(size_t first, size_t second) override { std::swap(items[first], items[second]); }

    Span items;
    LessFunction& is_less;
  };
  Elements elements(std::span(range), less);
  elements.Sort(elements.items.size());
}

template <typename Range>
void Sort(Range&& range) {
  Sort(range, [](const auto& first, const auto& second) { return first < second; });
}

// The same with a three-way comparer such as CompareStringsNoCase: negative when its first argument sorts first.
template <typename Range, typename Comparer>
void QuickSortElements(Range&& range, Comparer compare) {
  Sort(range, [&compare](const auto& first, const auto& second) { return compare(first, second) < 0; });
}

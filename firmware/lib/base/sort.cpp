#include "lib/base/sort.h"

#include <bit>

namespace {

constexpr size_t kInsertionSortMaximum = 8;

}  // namespace

void Sortable::Sort(size_t count) {
  size_t ordered = 1;
  while (ordered < count && !Less(ordered, ordered - 1)) ++ordered;
  if (ordered < count) QuickSortRecurse(0, count, 2 * static_cast<unsigned>(std::bit_width(count)));
}

// Input that keeps splitting badly uses up its splits and goes to the heap sort, which bounds both time and depth.
void Sortable::QuickSortRecurse(size_t begin, size_t end, unsigned splits_left) {
  while (end - begin > kInsertionSortMaximum) {
    if (splits_left-- == 0) return HeapSort(begin, end);
    const size_t pivot = Partition(begin, end);
    QuickSortRecurse(begin, pivot, splits_left);
    begin = pivot + 1;
  }
  InsertionSort(begin, end);
}

// Splits around the median of three and returns its place. Every scan is bounded, whatever the comparer answers.
size_t Sortable::Partition(size_t begin, size_t end) {
  const size_t middle = begin + (end - begin) / 2;
  size_t low = begin + 1;
  size_t high = end - 1;
  if (Less(middle, low)) Swap(middle, low);
  if (Less(high, middle)) Swap(high, middle);
  if (Less(middle, low)) Swap(middle, low);
  Swap(begin, middle);
  while (true) {
    while (low <= high && Less(low, begin)) ++low;
    while (low <= high && Less(begin, high)) --high;
    if (low >= high) break;
    Swap(low++, high--);
  }
  if (high != begin) Swap(begin, high);
  return high;
}

void Sortable::InsertionSort(size_t begin, size_t end) {
  for (size_t next = begin + 1; next < end; ++next) {
    for (size_t i = next; i > begin && Less(i, i - 1); --i) Swap(i, i - 1);
  }
}

void Sortable::HeapSort(size_t begin, size_t end) {
  size_t count = end - begin;
  for (size_t node = count / 2; node-- > 0;) SiftDown(begin, node, count);
  while (--count > 0) {
    Swap(begin, begin + count);
    SiftDown(begin, 0, count);
  }
}

void Sortable::SiftDown(size_t begin, size_t node, size_t count) {
  for (size_t child = 2 * node + 1; child < count; node = child, child = 2 * node + 1) {
    if (child + 1 < count && Less(begin + child, begin + child + 1)) ++child;
    if (!Less(begin + node, begin + child)) return;
    Swap(begin + node, begin + child);
  }
}

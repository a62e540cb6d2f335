#include "lib/base/sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

namespace {

TEST(Sort, AgreesWithTheStandardLibrary) {
  std::mt19937 random(1);
  for (size_t count = 0; count < 200; ++count) {
    for (const unsigned distinct : {2U, 10U, 1000U}) {
      std::vector<unsigned> values(count);
      std::ranges::generate(values, [&] { return random() % distinct; });
      std::vector<unsigned> expected = values;
      std::ranges::sort(expected);
      Sort(values);
      ASSERT_EQ(values, expected);
    }
  }
}

TEST(Sort, LeavesEqualElementsInOrderedInputAlone) {
  std::vector<int> values(100);
  std::iota(values.begin(), values.end(), 0);
  QuickSortElements(values, [](int first, int second) { return first / 50 - second / 50; });
  EXPECT_TRUE(std::ranges::is_sorted(values));
}

// The comparer decides the values as late as it can, so that every pivot turns out to be among the smallest.
TEST(Sort, StaysFastAgainstAnAdversary) {
  constexpr size_t kCount = 4096;
  std::vector<size_t> value(kCount, kCount);
  value[0] = 1;
  value[1] = 0;
  size_t decided = 2;
  size_t candidate = 0;
  size_t comparisons = 0;
  std::vector<size_t> items(kCount);
  std::iota(items.begin(), items.end(), 0);
  Sort(items, [&](size_t first, size_t second) {
    ++comparisons;
    if (value[first] == kCount && value[second] == kCount) value[first == candidate ? first : second] = decided++;
    if (value[first] == kCount || value[second] == kCount) candidate = value[first] == kCount ? first : second;
    return value[first] < value[second];
  });
  EXPECT_TRUE(std::ranges::is_sorted(items, {}, [&](size_t item) { return value[item]; }));
  EXPECT_LT(comparisons, 5 * kCount * 12);
}

TEST(Sort, KeepsInBoundsWhateverTheComparerAnswers) {
  std::vector<int> values(100, 1);
  Sort(values, [](int, int) { return true; });
  EXPECT_EQ(std::ranges::count(values, 1), 100);
}

}  // namespace

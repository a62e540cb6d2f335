#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "lib/base/bytes.h"
#include "lib/base/format.h"
#include "lib/base/function_ref.h"
#include "lib/base/list.h"
#include "lib/base/probe.h"
#include "lib/base/scope.h"

namespace {

TEST(Try, ReleasesWhatWasBuiltBeforeTheFailure) {
  const auto build = [](Result<int> second) -> Result<std::pair<String, int>> {
    TRY(EFI_WARN_STALE_DATA);
    return std::pair<String, int>{TRY(String::Copy(u"first")), TRY(second)};
  };
  EXPECT_EQ(build(7)->second, 7);
  EXPECT_EQ(build(Error(EFI_NOT_FOUND)).Status(), EFI_NOT_FOUND);
}

TEST(Vector, MovesOwnersWhenItInsertsAndErases) {
  Vector<String> words;
  for (TextView word : {u"a", u"b", u"c", u"b"}) ASSERT_TRUE(words.Insert(0, *String::Copy(word)));
  EXPECT_EQ(words.EraseAll(u"b"), 2U);
  EXPECT_EQ(words.Take(0), u"c");
  EXPECT_EQ(words.back(), u"a");
  EXPECT_EQ(words.Reserve(SIZE_MAX / 4).Status(), EFI_OUT_OF_RESOURCES);
}

TEST(InlineVector, KeepsItsElementsWhenItMovesThemToPoolAndWhenItIsMoved) {
  using Numbers = InlineVector<int, 2>;
  const auto all = [](const Numbers& numbers) { return std::vector<int>(numbers.begin(), numbers.end()); };
  Numbers numbers;
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(numbers.Append(i));
  EXPECT_EQ(numbers.Reserve(SIZE_MAX / 4).Status(), EFI_OUT_OF_RESOURCES);
  Numbers moved = std::move(numbers);
  ASSERT_TRUE(moved.Append(2));
  EXPECT_THAT(all(moved), testing::ElementsAre(0, 1, 2));
  EXPECT_EQ(moved.Reserve(SIZE_MAX / 4).Status(), EFI_OUT_OF_RESOURCES);
  numbers = std::move(moved);
  EXPECT_THAT(all(numbers), testing::ElementsAre(0, 1, 2));
  numbers.Clear();
  ASSERT_TRUE(numbers.Append(3));
  EXPECT_THAT(all(numbers), testing::ElementsAre(3));
}

TEST(String, AcceptsViewsOfItself) {
  String text = *String::Copy(u"0123456789");
  ASSERT_TRUE(text.Append(text));
  ASSERT_TRUE(text.Assign(text.View().substr(8, 4)));
  ASSERT_TRUE(text.Replace(1, 2, u"---"));
  EXPECT_EQ(TextView(text.CStr()), u"8---1");
}

// Each side of the length that fits within it, and a view that the terminator would have to overwrite.
TEST(Terminated, EndsEveryTextWhereItsViewEnds) {
  const std::u16string long_text(200, u'x');
  for (const size_t length : {0, 1, 47, 48, 49, 200}) {
    const TextView text = TextView(long_text).substr(0, length);
    const Terminated terminated(text);
    ASSERT_TRUE(terminated.CStr());
    EXPECT_EQ(TextView(*terminated.CStr()), text);
  }
}

TEST(ByteReader, RefusesToReadPastTheEnd) {
  Bytes bytes;
  ASSERT_TRUE(AppendBytes(bytes, UINT8{1}, UINT16{0x0302}, u"hi", TextView(u"x")));
  ByteReader reader(bytes);
  EXPECT_EQ(*reader.Read<UINT8>(), 1);
  EXPECT_EQ(*reader.ReadBigEndian<UINT16>(), 0x0203);
  EXPECT_EQ(*reader.ReadString(), u"hi");
  EXPECT_FALSE(reader.ReadString());
  EXPECT_FALSE(reader.Read<UINT32>());
  EXPECT_EQ(reader.Remaining(), 2U);
  EXPECT_FALSE(Slice(bytes, 1, SIZE_MAX));
}

TEST(ProbeAndFetch, GivesUpOnDataThatKeepsGrowing) {
  const auto grows = [](UINTN* size, UINT8*) { return ++*size, EFI_BUFFER_TOO_SMALL; };
  EXPECT_EQ(ProbeAndFetch(grows).Status(), EFI_BUFFER_TOO_SMALL);
}

TEST(List, WalksBothWaysAndKnowsItsEnds) {
  LIST_LINK head;
  InitEmptyList(&head);
  LIST_LINK first, second, third;
  InsertAsLastNode(&head, &second);
  InsertAsFirstNode(&head, &first);
  InsertAsLastNode(&head, &third);
  EXPECT_EQ(GetFirstNode(&head), &first);
  EXPECT_EQ(GetNodeAfter(&head, &first), &second);
  EXPECT_EQ(GetNodeAfter(&head, &third), &head);
  EXPECT_EQ(GetNodeBefore(&head, &first), &head);
  EXPECT_EQ(GetNodeBefore(&head, &third), &second);
  EXPECT_TRUE(IsLastNode(&head, &third));
  EXPECT_FALSE(IsLastNode(&head, &second));
  EXPECT_FALSE(IsLastNode(&head, &head));
  EXPECT_TRUE(IsListHead(&head, &head));
  EXPECT_FALSE(IsListHead(&head, &first));
  // Without the build's node check it only walks the list, and so finds even an entry of another.
  EXPECT_TRUE(IsNodeInList(&head, &second, true));
  UnlinkNode(&second);
  EXPECT_TRUE(IsNodeInList(&head, &second, true));
  EXPECT_EQ(GetNodeAfter(&head, &first), &third);
}

TEST(List, SwapsAnyTwoEntries) {
  struct Item {
    int value;
    LIST_LINK link;
  };
  for (int first = 0; first < 4; ++first) {
    for (int second = 0; second < 4; ++second) {
      LIST_LINK head;
      InitEmptyList(&head);
      Item items[] = {{.value = 0}, {.value = 1}, {.value = 2}, {.value = 3}};
      for (Item& item : items) InsertAsLastNode(&head, &item.link);
      SwapNodes(&items[first].link, &items[second].link);

      std::vector<int> expected = {0, 1, 2, 3};
      std::swap(expected[first], expected[second]);
      std::vector<int> found;
      for (Item& item : ListView<&Item::link>(head)) {
        found.push_back(item.value);
        UnlinkNode(&item.link);
      }
      EXPECT_EQ(found, expected);
      EXPECT_TRUE(IsListEmpty(&head));
    }
  }
}

}  // namespace

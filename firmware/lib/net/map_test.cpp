#include "lib/net/map.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(NetMap, KeepsOrderAndReusesTheItemDroppedLast) {
  int keys[200];
  NetMap<int*, const char*> map;
  for (int& key : keys) ASSERT_TRUE(NetMapAppend(map, &key, "first"));
  ASSERT_TRUE(NetMapAppend(map, &keys[70], "second"));

  auto* item = NetMapLookupKey(map, &keys[70]);
  EXPECT_EQ(NetMapDropFirst(map).ItemKey, &keys[0]);
  EXPECT_STREQ(NetMapDropItem(map, *item).ItemValue, "first");
  EXPECT_FALSE(NetItemInMap(map, *item));
  EXPECT_STREQ(NetMapLookupKey(map, &keys[70])->ItemValue, "second");
  EXPECT_EQ(NetMapLookupKey(map, &keys[0]), nullptr);
  ASSERT_TRUE(NetMapAppend(map, &keys[0]));
  EXPECT_EQ(NetMapLookupKey(map, &keys[0]), item);

  const Result<void> walked = NetMapWalk(map, [&](auto& visited) -> Result<void> {
    if (&visited == item) return Error(EFI_ABORTED);
    NetMapDropItem(map, visited);
    return {};
  });
  EXPECT_EQ(walked.Status(), EFI_ABORTED);
  EXPECT_EQ(map.Count, 1U);

  NetMapRelease(map);
  EXPECT_TRUE(NetMapHasNoItems(map));
  EXPECT_TRUE(NetMapAppend(map, &keys[0]));
}

TEST(NetList, DrainsUntilAPassChangesNothing) {
  struct Entry {
    LIST_LINK link;
    char name;
  };
  const struct {
    std::string_view removed, visits;
    size_t left;
  } kCases[] = {{"", "abcabc", 3}, {"abc", "abc", 0}, {"b", "abacac", 2}};
  for (const auto& [removed, expected_visits, left] : kCases) {
    Entry entries[] = {{{}, 'a'}, {{}, 'b'}, {{}, 'c'}};
    LIST_LINK head = {&head, &head};
    for (Entry& entry : entries) NetListInsertAhead(head, entry.link);
    std::string visits;
    const auto visit = [&](LIST_LINK& link) -> Result<void> {
      visits += ContainerOf<&Entry::link>(link).name;
      if (removed.contains(visits.back())) Unlink(std::exchange(link, {}));
      return {};
    };
    EXPECT_EQ(*NetListDrainWithCallback(head, visit), left);
    EXPECT_EQ(visits, expected_visits);
    const auto refuse = [](LIST_LINK&) -> Result<void> { return Error(EFI_ACCESS_DENIED); };
    EXPECT_EQ(NetListDrainWithCallback(head, refuse).Ok(), left == 0);
  }
}

}  // namespace

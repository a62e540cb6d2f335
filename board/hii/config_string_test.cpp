#include "board/hii/config_string.h"

#include <gmock/gmock.h>

namespace board {
namespace {

using testing::ElementsAre;

const std::u16string kHeader = u"GUID=0a&NAME=0041&PATH=7fff0400";
constexpr UINT8 kBlock[] = {0x01, 0x02, 0xAB, 0x04};

TEST(ConfigString, AValueIsOneNumberWithItsLastByteFirst) {
  EXPECT_EQ(BlockToConfig(kHeader + u"&OFFSET=1&WIDTH=0002&OFFSET=0&WIDTH=1", kBlock).value(),
            kHeader + u"&OFFSET=1&WIDTH=0002&VALUE=ab02&OFFSET=0&WIDTH=1&VALUE=01");

  std::vector<UINT8> block(12, 0xEE);
  const auto text = kHeader + u"&OFFSET=A&WIDTH=1&VALUE=1234&OFFSET=0&WIDTH=3&VALUE=aBc&" + kHeader + u"&ALTCFG=0000";
  EXPECT_EQ(ConfigToBlock(text, std::span(block).first(10)).value(), 11U);
  EXPECT_EQ(block, std::vector<UINT8>(12, 0xEE));
  EXPECT_EQ(ConfigToBlock(text, block).value(), 11U);
  EXPECT_THAT(block, ElementsAre(0xBC, 0x0A, 0, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0x34, 0xEE));
}

TEST(ConfigString, AFaultIsPlacedAndChangesNothing) {
  const std::u16string good = kHeader + u"&OFFSET=0&WIDTH=1&VALUE=ff";
  for (const auto* bad : {u"&", u"&OFFSET=1&WIDTH=1", u"&OFFSET=&WIDTH=1&VALUE=0", u"&OFFSET=1&WIDTH=1&VALUE=0g",
                          u"&Name=1", u"&OFFSET=ffffffffffffffff&WIDTH=2&VALUE=0"}) {
    UINT8 block[4] = {};
    const auto result = ConfigToBlock(good + bad, block);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().position, good.size());
    EXPECT_EQ(block[0], 0);
  }
  EXPECT_EQ(BlockToConfig(kHeader + u"&OFFSET=3&WIDTH=2", kBlock).error().status, EFI_DEVICE_ERROR);
  EXPECT_EQ(BlockToConfig(u"OFFSET=0&WIDTH=1", kBlock).error().status, EFI_INVALID_PARAMETER);
}

TEST(ConfigString, FindsAnAlternativeByHeaderAndId) {
  const std::u16string current = kHeader + u"&OFFSET=0&WIDTH=1&VALUE=01";
  const std::u16string standard = kHeader + u"&ALTCFG=0000&OFFSET=0&WIDTH=1&VALUE=02";
  const std::u16string all = u"GUID=0b&NAME=&PATH=&" + standard + u"&" + current;
  EXPECT_EQ(FindAltConfig(all, {.guid = u"0A"}, std::nullopt), current);
  EXPECT_EQ(FindAltConfig(all, {}, 0), standard);
  EXPECT_FALSE(FindAltConfig(all, {}, 1));
  EXPECT_FALSE(FindAltConfig(all, {.name = u"0042"}, 0));
}

}  // namespace
}  // namespace board

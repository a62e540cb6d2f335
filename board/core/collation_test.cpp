/*
 * Exercises the Unicode collation 2 protocol the way an image reaches it, by GUID through the boot
 * services. The fixture restarts the firmware, adds a Collation device and locates its protocol;
 * the tests then pass literal texts to the protocol's members.
 */
#include "board/core/collation.h"

#include <gtest/gtest.h>

#include "board/core/machine.h"
#include "board/core/unicode.h"
#include "lib/base/tables.h"
#include "tests/support/firmware.h"
#include "uefi/collation.h"

namespace board {
namespace {

class CollationTest : public testing::Test {
 protected:
  CollationTest() {
    RestartFirmware();
    AddDevice<Collation>();
    gBS->LocateProtocol(&EFI_UNICODE_COLLATION_PROTOCOL2_GUID, nullptr, reinterpret_cast<void**>(&collation_));
  }
  ~CollationTest() override { RestartFirmware(); }

  EFI_UNICODE_COLLATION_PROTOCOL* collation_ = nullptr;
};

TEST_F(CollationTest, IgnoresTheCaseOfLatin1) {
  EXPECT_EQ(collation_->StriColl(collation_, u"Échec", u"éCHEC"), 0);
  EXPECT_LT(collation_->StriColl(collation_, u"a", u"B"), 0);
  EXPECT_GT(collation_->StriColl(collation_, u"ab", u"A"), 0);
  // × (U+00D7) and ÷ (U+00F7) lie 0x20 apart, as a capital and its small letter do, but they are
  // not letters and must stay distinct.
  EXPECT_NE(collation_->StriColl(collation_, u"×", u"÷"), 0);
  CHAR16 text[] = u"@AZ[À×Þß";
  collation_->StrLwr(collation_, text);
  EXPECT_EQ(ToUtf8(text), "@az[à×þß");
}

TEST_F(CollationTest, MatchesPatterns) {
  // A matcher that tried every split at each star would take far too long on this text, which
  // lacks the final b.
  const std::u16string many(200, u'a');
  const struct {
    const CHAR16* text;
    const CHAR16* pattern;
    bool matches;
  } cases[] = {
      {u"", u"**", true},
      {u"", u"?", false},
      {u"Boot.EFI", u"*.efi", true},
      {u"a.b.c", u"*.c", true},
      {u"a.c.b", u"*.c", false},
      {u"abc", u"a?", false},
      {u"a*c", u"a*", true},
      {u"fs7", u"FS[0-9]", true},
      {u"Q", u"[a-cp-r]", true},
      {u"-", u"[a-c]", false},
      {u"-", u"[a-]", true},
      {u"a", u"[a", false},
      {u"xaxb", u"*x[b-c]", true},
      {many.c_str(), u"*a*a*a*a*a*a*a*a*a*a*a*a*b", false},
  };
  for (const auto& [text, pattern, matches] : cases) {
    EXPECT_EQ(collation_->MetaiMatch(collation_, text, pattern) != 0, matches)
        << ToUtf8(text) << " " << ToUtf8(pattern);
  }
}

TEST_F(CollationTest, MakesShortNames) {
  // The terminator lies beyond the 8 characters that StrToFat may fill, so EXPECT_STREQ can read
  // the result.
  char name[] = "        ";
  EXPECT_FALSE(collation_->StrToFat(collation_, u"a b.c", 8, name));
  EXPECT_STREQ(name, "ABC     ");
  // The plus becomes an underscore, which the true result reports; dropping a space or a period,
  // as above, does not count.
  EXPECT_TRUE(collation_->StrToFat(collation_, u"x+y4567890", 8, name));
  EXPECT_STREQ(name, "X_Y45678");
}

}  // namespace
}  // namespace board

#include "lib/hii/strings.h"

#include "lib/services/variable.h"
#include "tests/support/hii_test.h"
#include "tests/support/messages/messages.h"

namespace {

namespace msg = test::msg;

constexpr EFI_GUID kGuid = "5d0c6e0b-3f52-4b0e-9d5c-0a3a4f6f1c11"_guid;
constexpr EFI_GUID kOtherGuid = "5d0c6e0b-3f52-4b0e-9d5c-0a3a4f6f1c12"_guid;

class HiiStrings : public HiiTest {
 protected:
  std::u16string Get(EFI_STRING_ID id, AsciiView language = {}) {
    const Result<String> text = HiiStringGet(list_, id, language);
    return text ? text->CStr() : u"(none)";
  }

  HiiRegistration list_ = *HiiInstallPackageList(kGuid, nullptr, {msg::kPackages});
};

TEST_F(HiiStrings, TheBuildsPackagesHoldTheTablesAndPages) {
  static_assert(msg::kPinned == 300 && msg::kSayAgainHelp == 2);
  EXPECT_EQ(*HiiSupportedLanguagesGet(list_), "en-US;fr-FR;x-UEFI-ns");
  EXPECT_EQ(Get(msg::kLanguageName, "fr"), u"Français");
  EXPECT_EQ(Get(msg::kPinned), u"%E%s\\> \"↑\" # joined\r\n");
  EXPECT_EQ(Get(msg::kSayAgainHelp), u".TH sayagain 0 \"Repeats\"\r\n.SH NAME\r\nA \\ stays.\r\n");
  EXPECT_EQ(Get(msg::kUntranslated, "fr"), u"Only English");
  for (const EFI_STRING_ID absent : {0, 301}) EXPECT_EQ(Get(absent), u"(none)");
}

TEST_F(HiiStrings, TheCallersLanguageComesBeforeThePlatformsAndThatBeforeTheFirst) {
  EXPECT_EQ(Get(msg::kGreeting, "de"), u"Hello");
  for (const AsciiView stored : {AsciiView("fr-FR\0", 6), AsciiView("fr-CA")}) {
    ASSERT_TRUE(WriteVariable(u"PlatformLang", EFI_GLOBAL_VARIABLE, kVolatileBootVariable, BytesOf(stored)));
    EXPECT_EQ(Get(msg::kGreeting), u"Bonjour");
    EXPECT_EQ(Get(msg::kGreeting, "de"), u"Bonjour");
    EXPECT_EQ(Get(msg::kGreeting, "en"), u"Hello");
  }
}

TEST_F(HiiStrings, KeywordLanguagesAreSetOnlyByName) {
  const std::u16string long_text(1000, u'x');
  const EFI_STRING_ID id = *HiiStringSet(list_, 0, long_text);
  EXPECT_EQ(Get(id, "en"), long_text);
  EXPECT_EQ(Get(id, "fr"), long_text);
  EXPECT_EQ(Get(id, "x-UEFI-ns"), u"(none)");
  EXPECT_EQ(*HiiStringSet(list_, id, u"", "x-UEFI-ns;fr-FR"), id);
  EXPECT_EQ(Get(id, "x-UEFI-ns"), u"");
  EXPECT_EQ(Get(id, "en"), long_text);
  EXPECT_FALSE(HiiStringSet(list_, id, u"", "de"));
  EXPECT_FALSE(HiiStringSet(list_, id, u"", ";"));
}

TEST_F(HiiStrings, APoolTakesOverItsEarlierIds) {
  HiiStringPool pool;
  pool.Rewind(list_);
  const EFI_STRING_ID first = *pool.Add(u"one");
  pool.Rewind(list_);
  EXPECT_EQ(*pool.Add(u"two"), first);
  EXPECT_EQ(*pool.Add(u"three"), first + 1);
  EXPECT_EQ(Get(first), u"two");
}

TEST_F(HiiStrings, ListsAreFoundByGuidWhileTheirOwnersLive) {
  EXPECT_EQ(HiiInstallPackageList(kOtherGuid, nullptr, {ByteSpan()}).Status(), EFI_INVALID_PARAMETER);
  ExpectCleanFailureOfEachAllocation([&]() -> Result<void> {
    const HiiRegistration other = TRY(HiiInstallPackageList(kOtherGuid, nullptr, {msg::kPackages}));
    const auto all = TRY(HiiCollectHandles());
    EXPECT_THAT(all.Span(), testing::ElementsAre(list_.Get(), other.Get()));
    const auto found = TRY(HiiCollectHandles(&kOtherGuid));
    EXPECT_THAT(found.Span(), testing::ElementsAre(other.Get()));
    return HiiStringGet(other, TRY(HiiStringSet(other, 0, u"text"))).Status();
  });
  EXPECT_EQ(HiiCollectHandles(&kOtherGuid).Status(), EFI_NOT_FOUND);
}

}  // namespace

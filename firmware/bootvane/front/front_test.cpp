#include "bootvane/boot_test.h"
#include "bootvane/front/banner.h"
#include "bootvane/front/front_form.h"
#include "bootvane/front/front_page.h"
#include "bootvane/settings.h"
#include "uefi/smbios.h"

namespace bootvane {
namespace {

// Its browser makes one of the user's choices at each showing, and fails when they are used up.
class FrontPageTest : public BootFlowTest {
 protected:
  struct Choice {
    EFI_QUESTION_ID question;  // 0 for ESC
    UINT8 value = 0;
  };

  FrontPageTest() {
    ApplyLanguageDefaults();
    EXPECT_TRUE(FrontPageInstall());
  }

  static EFI_STATUS EFIAPI SendForm(const EFI_FORM_BROWSER2_PROTOCOL*, const EFI_HII_HANDLE* handles, UINTN,
                                    const EFI_GUID*, EFI_FORM_ID, const EFI_SCREEN_DESCRIPTOR*,
                                    EFI_BROWSER_ACTION_REQUEST*) {
    if (choices.empty()) return EFI_NOT_FOUND;
    Note("%s", *HiiStringGet(*handles, msg::kContinue));
    const Choice choice = choices.front();
    choices.pop_front();
    if (choice.question == 0) return EFI_SUCCESS;

    EFI_HANDLE driver = nullptr;
    gHiiDatabaseProtocol->GetPackageListHandle(gHiiDatabaseProtocol, *handles, &driver);
    const auto* access = FindProtocol<EFI_HII_CONFIG_ACCESS_PROTOCOL>(driver);
    EFI_IFR_TYPE_VALUE value = {.u8 = choice.value};
    EFI_BROWSER_ACTION_REQUEST request = 0;
    for (const EFI_BROWSER_ACTION action : {EFI_BROWSER_ACTION_CHANGING, EFI_BROWSER_ACTION_CHANGED}) {
      access->Callback(access, action, choice.question, EFI_IFR_TYPE_NUM_SIZE_8, &value, &request);
    }
    EXPECT_EQ(request, EFI_BROWSER_ACTION_REQUEST_EXIT);
    return EFI_SUCCESS;
  }

  static inline std::list<Choice> choices;
  EFI_FORM_BROWSER2_PROTOCOL browser = {.SendForm = SendForm};
};

TEST_F(FrontPageTest, IsShownAgainInTheChosenLanguageUntilTheUserContinues) {
  Install(browser);
  choices = {{0}, {FrontForm::kLanguageKey, 3}, {FrontForm::kLanguageKey, 9}, {FrontForm::kContinueKey}, {0}};
  EXPECT_TRUE(EnterFrontPage(kNoCountdown));
  EXPECT_EQ(log, (Log{"Continue", "Continue", "Continuer", "Continuer"}));
  EXPECT_EQ(VariableAsHex(u"PlatformLang"), "66722D465200");
}

TEST_F(FrontPageTest, IsLeftWhenThereIsNoBrowserOrItFails) {
  choices = {};
  EXPECT_FALSE(EnterFrontPage(kNoCountdown));
  Install(browser);
  EXPECT_FALSE(EnterFrontPage(kNoCountdown));
}

TEST_F(FrontPageTest, WithoutSecondsOnlyAWaitingKeyOtherThanEnterOpensIt) {
  Install(browser);
  choices = {{FrontForm::kContinueKey}};
  EXPECT_TRUE(EnterFrontPage(0));
  keys = {{0, '\r'}, {0, ' '}};
  EXPECT_TRUE(EnterFrontPage(0));
  EXPECT_EQ(log, Log());
  EXPECT_TRUE(EnterFrontPage(0));
  EXPECT_EQ(log, Log{"Continue"});
}

TEST_F(BootFlowTest, TheSampleFontIsASimpleFontPackageOfSevenLettersAndAnEmptyGlyph) {
  ApplyLanguageDefaults();
  EFI_HII_HANDLE font = nullptr;
  UINTN size = sizeof font;
  ASSERT_EQ(
      gHiiDatabaseProtocol->ListPackageLists(gHiiDatabaseProtocol, EFI_HII_PACKAGE_SIMPLE_FONTS, nullptr, &size, &font),
      EFI_SUCCESS);
  std::vector<UINT8> list(4096);
  size = list.size();
  ASSERT_EQ(gHiiDatabaseProtocol->ExportPackageLists(gHiiDatabaseProtocol, font, &size,
                                                     reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER*>(list.data())),
            EFI_SUCCESS);

  constexpr size_t kPackage = sizeof(EFI_HII_PACKAGE_LIST_HEADER);
  constexpr size_t kGlyphs = kPackage + sizeof(EFI_HII_SIMPLE_FONT_PACKAGE_HDR);
  constexpr size_t kLength = 3484;
  ASSERT_EQ(size, kPackage + kLength + sizeof(EFI_HII_PACKAGE_HEADER));
  // 3484 bytes of type 7, eight narrow glyphs and no wide ones; the first is U+05D0, the sixth U+05D5.
  EXPECT_EQ(std::vector(&list[kPackage], &list[kGlyphs]), FromHex("9C0D000708000000"));
  EXPECT_EQ(std::vector(&list[kGlyphs], &list[kGlyphs + sizeof(EFI_NARROW_GLYPH)]),
            FromHex("D00500"
                    "0000004E6E6232323C684C4C46767200000000"));
  EXPECT_EQ(std::vector(&list[kGlyphs + 5 * sizeof(EFI_NARROW_GLYPH)], &list[kGlyphs + 6 * sizeof(EFI_NARROW_GLYPH)]),
            FromHex("D50500"
                    "0000003C3C0C0C0C0C0C0C0C0C0C0C00000000"));
  const auto rest = std::span(list).subspan(kGlyphs + 7 * sizeof(EFI_NARROW_GLYPH),
                                            kPackage + kLength - kGlyphs - 7 * sizeof(EFI_NARROW_GLYPH));
  EXPECT_TRUE(std::ranges::all_of(rest, [](UINT8 byte) { return byte == 0; }));
}

TEST_F(BootFlowTest, TheBannerComesFromTheSmbiosRecords) {
  static std::vector<std::vector<UINT8>> records = {
      FromHex("000600000102"
              "410000"),
      FromHex("010600000102"
              "4100420000"),
      FromHex("04180000"
              "000000000000000000000000"
              "010000000000"
              "2003"
              "430000"),
      FromHex("04180000"
              "000000000000000000000000"
              "010000000000"
              "0208"
              "440000"),
      FromHex("04040000"
              "0000"),
      FromHex("130f0000"
              "00000000"
              "ffff0f00"
              "000000"
              "0000"),
      FromHex("131f0000"
              "ffffffff"
              "ffffffff"
              "000000"
              "0000000001000000"
              "ffffffff01000000"
              "0000"),
  };
  EFI_SMBIOS_PROTOCOL smbios = {.GetNext = [](EFI_SMBIOS_PROTOCOL*, EFI_SMBIOS_HANDLE* position, const EFI_SMBIOS_TYPE*,
                                              EFI_SMBIOS_TABLE_HEADER** record, EFI_HANDLE*) EFIAPI -> EFI_STATUS {
    *position = *position == SMBIOS_HANDLE_PI_RESERVED ? 0 : *position + 1;
    if (*position == records.size()) return EFI_NOT_FOUND;
    *record = reinterpret_cast<EFI_SMBIOS_TABLE_HEADER*>(records[*position].data());
    return EFI_SUCCESS;
  }};
  Install(smbios);
  const HiiRegistration strings = *HiiInstallPackageList({}, nullptr, {msg::kPackages});
  EXPECT_TRUE(FrontPageSystemStrings(strings));
  for (EFI_STRING_ID id = msg::kBannerProduct; id <= msg::kBannerFirmware; ++id) Note("%s", *HiiStringGet(strings, id));
  EXPECT_EQ(log, (Log{"B", "D", "2.05 GHz", "5120 MB RAM", "Missing String"}));
}

}  // namespace
}  // namespace bootvane

#include "lib/hii/forms.h"

#include "lib/hii/form_update.h"
#include "tests/support/hex.h"
#include "tests/support/hii_test.h"
#include "tests/support/messages/messages.h"

namespace {

constexpr EFI_GUID kGuid = "04030201-0605-0807-090a-0b0c0d0e0f10"_guid;
constexpr EFI_GUID kOtherGuid = "5d0c6e0b-3f52-4b0e-9d5c-0a3a4f6f1c12"_guid;
const std::string kGuidHex = "0102030405060708090A0B0C0D0E0F10";
const std::string kExtensionHex = "35170B0FA0879341B266538C38AF48CE";

constexpr ifr::Storage kStorage{.guid = kGuid, .name = u"Ab", .id = 0x0807, .size = 0x1000};
constexpr ifr::Question kQuestion{
    .id = 0x0605, .prompt = 0x0201, .help = 0x0403, .flags = 0x14, .field = kStorage.At(0x0A09)};
const std::string kQuestionHex = "0102030405060708090A14";

std::string Built(auto add) {
  HII_OPCODE_BUFFER buffer;
  add(buffer);
  return ToHex(*buffer.Data());
}

TEST(Forms, ADeclaredFormSetIsAStandardPackage) {
  constexpr auto kPackage = ifr::FormSet(
      {.guid = kGuid, .title = 2, .help = 3, .class_guid = kGuid}, ifr::Subclass(3), ifr::VarStore(kStorage),
      ifr::Form(0x1000, 4, ifr::Banner(5, 6, IfrBannerAlignment::kRight),
                ifr::SuppressIf(!ifr::Equals(1, 2) || (ifr::Equals(3, 4) && ifr::Equals(5, 6)), ifr::Text(7, 8, 9))));
  // clang-format off
  EXPECT_EQ(ToHex(kPackage), "AB000002" "0EA7" + kGuidHex + "0200030001" + kGuidHex + "5C0600000000" "5C0600000100" +
                               "5F15" + kExtensionHex + "040300" + "2419" + kGuidHex + "07080010416200" + "018600100400" +
                               "5F18" + kExtensionHex + "010500060002" + "0A82" "120601000200" "1702" +
                               "120603000400" "120605000600" "1502" "1602" "0308070008000900" "2902" "2902" "2902");
  // clang-format on
}

TEST(Forms, TheBuildersWriteTheStandardLayouts) {
  HII_OPCODE_BUFFER defaults;
  HiiOpCodeAddDefault(defaults, 1, EFI_IFR_TYPE_NUM_SIZE_8, 0x1FF);
  HII_OPCODE_BUFFER options;
  HiiOpCodeAddOneOfOption(options, 7, 0xFF, EFI_IFR_TYPE_TIME, 0x04030201);
  const std::string default_hex = "5B06010000FF";
  const std::string option_hex = "090907003005010203";
  const std::string q = kQuestionHex;

  EXPECT_EQ(Built([](auto& b) { HiiOpCodeAddSubtitle(b, 1, 2, 1, true); }), "02870100020001");
  EXPECT_EQ(Built([](auto& b) { HiiOpCodeAddGuid(b, kGuid, BytesOf(UINT16{5})); }), "5F14" + kGuidHex + "0500");
  EXPECT_EQ(Built([](auto& b) { HiiOpCodeAddAction(b, kQuestion, 3); }), "0C0F" + q + "0300");
  EXPECT_EQ(Built([](auto& b) { HiiOpCodeAddGoto(b, 0x1001, kQuestion); }), "0F0F" + q + "0110");
  EXPECT_EQ(Built([](auto& b) { HiiOpCodeAddString(b, kQuestion, {7, 15}, 0xFF); }), "1C10" + q + "070F01");
  EXPECT_EQ(Built([](auto& b) { HiiOpCodeAddNumeric(b, kQuestion, 0x11, {1, 4094, 2}); }),
            "0714" + q + "110100FE0F0200");
  EXPECT_EQ(Built([&](auto& b) { HiiOpCodeAddCheckBox(b, kQuestion, 1, &defaults); }),
            "068E" + q + "01" + default_hex + "2902");
  EXPECT_EQ(Built([&](auto& b) { HiiOpCodeAddOneOf(b, kQuestion, 0, {}); }), "0591" + q + "00000000" + "2902");
  EXPECT_EQ(Built([&](auto& b) { HiiOpCodeAddOrderedList(b, kQuestion, 1, 100, options, &defaults); }),
            "238F" + q + "6401" + option_hex + default_hex + "2902");
}

TEST(Forms, ABufferGrowsByRawOpcodesAndOtherBuffersAndKeepsTheirFailure) {
  HII_OPCODE_BUFFER buffer = HiiOpCodeBufferCreate();
  HiiOpCodeAppend(buffer, EFI_IFR_END_OP, BytesOf(EFI_IFR_OP_HEADER{}));
  HiiOpCodeAppendRaw(buffer, FromHex("0A82"));
  MutableByteSpan reserved = *HiiOpCodeBufferReserve(buffer, 2);
  reserved[0] = 0x29;
  HII_OPCODE_BUFFER other(FromHex("1702"));
  HiiOpCodeAppendBuffer(buffer, other);
  EXPECT_EQ(HiiOpCodeBufferLength(buffer), 8);
  EXPECT_EQ(ToHex(*HiiOpCodeBufferData(buffer)),
            "2902"
            "0A82"
            "2900"
            "1702");
  HiiOpCodeBufferDestroy(buffer);
  EXPECT_EQ(HiiOpCodeBufferLength(buffer), 0);

  HII_OPCODE_BUFFER failed;
  {
    const FailingAllocation failure(1);
    HiiOpCodeAppendRaw(failed, FromHex("2902"));
  }
  HiiOpCodeAppendBuffer(buffer, failed);
  HiiOpCodeAppendRaw(buffer, FromHex("2902"));
  EXPECT_EQ(HiiOpCodeBufferData(buffer).Status(), EFI_OUT_OF_RESOURCES);
}

TEST(Forms, TheWalkerRefusesLengthsThatWouldLoopOrOverrun) {
  for (const std::vector<UINT8>& damaged :
       {std::vector<UINT8>{0x29, 0x80}, {0x29, 0x01}, {0x29, 0x03}, {0x29, 0x02, 0x29}}) {
    EXPECT_FALSE(IfrOpcodes::Parse(damaged)) << ToHex(damaged);
  }
  constexpr auto kPackage = ifr::FormSet({.guid = kGuid, .title = 2, .help = 3, .class_guid = kOtherGuid});
  const Bytes list = *HiiMakePackageList(kGuid, {kPackage});
  EXPECT_FALSE(HiiPackagesOf(list.Span().first(list.size() - 1)));
  const IfrOpcode form_set = *IfrOpcodes::Parse((*HiiPackagesOf(list)->begin()).Body())->begin();
  EXPECT_TRUE(form_set.IsFormSetOfClass(kOtherGuid));
  EXPECT_FALSE(form_set.IsFormSetOfClass(kGuid));
}

// Both forms have label 1; only the second has the end label.
template <const EFI_GUID& kFormSet, EFI_STRING_ID... kLines>
constexpr auto kForms =
    ifr::FormSet({.guid = kFormSet, .title = 2, .help = 3, .class_guid = kFormSet}, ifr::Form(1, 2, ifr::Label(1)),
                 ifr::Form(2, 2, ifr::Label(1), ifr::Subtitle(kLines)..., ifr::Label(ifr::kEndLabel)));

class FormUpdate : public HiiTest {
 protected:
  Result<void> Update(const EFI_GUID* form_set, EFI_FORM_ID form, bool with_end) {
    const HII_OPCODE_BUFFER start(ifr::Sequence(ifr::Label(1), ifr::Subtitle(8), ifr::Subtitle(9)));
    const HII_OPCODE_BUFFER end(ifr::Label(ifr::kEndLabel));
    return HiiFormUpdate(list_, form_set, form, start, with_end ? &end : nullptr);
  }

  void ExpectForms(ByteSpan first, ByteSpan second) {
    const Bytes exported = *HiiExportPackageList(list_);
    const Bytes expected = *HiiMakePackageList(kGuid, {first, second, test::msg::kPackages});
    EXPECT_EQ(ToHex(exported), ToHex(expected));
  }

  HiiRegistration list_ =
      *HiiInstallPackageList(kGuid, nullptr, {kForms<kGuid, 7>, kForms<kOtherGuid, 7>, test::msg::kPackages});
};

TEST_F(FormUpdate, ReplacesBetweenAnchorsOrReportsThatMemoryRanOut) {
  ExpectCleanFailureOfEachAllocation([this] { return Update(&kOtherGuid, 2, true); });
  ExpectForms(kForms<kGuid, 7>, kForms<kOtherGuid, 8, 9>);
}

TEST_F(FormUpdate, InsertsIntoEveryPackageWhenNoFormSetIsNamed) {
  EXPECT_TRUE(Update(nullptr, 2, false));
  ExpectForms(kForms<kGuid, 8, 9, 7>, kForms<kOtherGuid, 8, 9, 7>);
}

TEST_F(FormUpdate, ChangesNothingWithoutItsPlace) {
  EXPECT_EQ(Update(&kGuid, 3, false).Status(), EFI_NOT_FOUND);
  EXPECT_EQ(Update(&IFR_EXTENSION_GUID, 2, false).Status(), EFI_NOT_FOUND);
  EXPECT_EQ(Update(&kGuid, 1, true).Status(), EFI_NOT_FOUND);
  ExpectForms(kForms<kGuid, 7>, kForms<kOtherGuid, 7>);
}

}  // namespace

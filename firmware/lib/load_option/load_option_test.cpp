#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>

#include "lib/load_option/hot_key.h"
#include "lib/load_option/store.h"
#include "tests/support/leaks.h"
#include "tests/support/variables.h"

namespace {

using enum OptionKind;
using testing::ElementsAre;

// Hidden and inactive, "A", PcCard(0x7) and a second path, and three bytes of data.
constexpr const char* kUnusual = "08000000 0D00 41000000 0102050007 7FFF0400 7FFF0400 010203";

TEST(LoadOption, DecodesEveryFieldAndEncodesTheSameBytes) {
  const LoadOption option = *LoadOption::Decode(FromHex(kUnusual));
  EXPECT_TRUE(option.IsHidden() && !option.IsActive() && option.description == u"A");
  EXPECT_EQ(ToHex(option.path.bytes()), "01020500077FFF0400");
  EXPECT_EQ(ToHex(option.optional_data), "010203");
  EXPECT_EQ(ToHex(*option.Encode()), ToHex(FromHex(kUnusual)));
}

TEST(LoadOption, RefusesDamagedBytes) {
  for (const char* hex :
       {"", "010000000400", "01000000 0400 4100 7FFF0401", "01000000 0500 0000 7FFF0400", "01000000 0300 0000 7FFF0400",
        "01000000 0800 0000 01010000 7FFF0400", "01000000 0500 0000 0102050007 7FFF0400"}) {
    EXPECT_FALSE(LoadOptionIsValid(FromHex(hex))) << hex;
    EXPECT_EQ(LoadOption::Decode(FromHex(hex), LoadOption::Path::kOptional).Status(), EFI_VOLUME_CORRUPTED) << hex;
  }
  const auto pathless = FromHex("01000000 0000 41000000 EE");
  EXPECT_FALSE(LoadOptionIsValid(pathless));
  EXPECT_EQ(ToHex(*LoadOption::Decode(pathless, LoadOption::Path::kOptional)->Encode()), ToHex(pathless));
}

TEST(LoadOption, RefusesToEncodeWhatWouldReadBackOtherwise) {
  const DevicePath long_path = *DevPathForFile(nullptr, std::u16string(32764, 'x'));
  EXPECT_EQ(MakeLoadOption(u"A", long_path)->Encode().Status(), EFI_INVALID_PARAMETER);
  EXPECT_EQ(MakeLoadOption({u"A\0B", 3}, {})->Encode().Status(), EFI_INVALID_PARAMETER);
}

class OptionStore : public TestWithVariables {
 protected:
  const std::vector<UINT8> card_bytes = FromHex("0102050007 7FFF0400");
  const DevicePathView card = *DevicePathView::Parse(card_bytes);
};

TEST_F(OptionStore, ListsTheSoundOptionsOfAnOrder) {
  EXPECT_EQ(LoadOptionsFromOrder(kDriver).Status(), EFI_OUT_OF_RESOURCES);
  PutVariable(u"DriverOrder", "FFFF 0100 0200 0A00 FF");
  PutVariable(u"DriverFFFF", kUnusual);
  PutVariable(u"Driver0002", "010000000400");
  PutVariable(u"Driver000A", kUnusual);
  const auto options = *LoadOptionsFromOrder(kDriver);
  ASSERT_EQ(options.size(), 2U);
  EXPECT_EQ(options[0].number, 0xFFFF);
  EXPECT_EQ(options[1].number, 0x000A);
}

TEST_F(OptionStore, AddsUnderANumberThatIsNeitherStoredNorListed) {
  PutVariable(u"BootOrder", "0300 0000");
  PutVariable(u"Boot0001", "EE");
  EXPECT_EQ(*RegisterLoadOption(kBoot, card, u"B"), 2);
  EXPECT_EQ(VariableAsHex(u"Boot0002"), "0100000009004200000001020500077FFF0400");
  EXPECT_EQ(VariableAsHex(u"BootOrder"), "030000000200");

  std::vector<UINT16> full(0x10000);
  std::iota(full.begin(), full.end(), 0);
  EXPECT_EQ(FindFreeNumber(u"Boot", full, 0xFFFF).Status(), EFI_NOT_FOUND);
}

TEST_F(OptionStore, PrefersAnExactMatchAndOtherwiseOnlyRenames) {
  PutVariable(u"BootOrder", "0000 0100");
  PutVariable(u"Boot0000", kUnusual);
  ASSERT_TRUE(WriteLoadOption(kBoot, 1, *MakeLoadOption(u"B", card)));
  const auto before = AllVariables();
  EXPECT_EQ(*RegisterLoadOption(kBoot, card, u"B"), 1);
  EXPECT_TRUE(AllVariables() == before);

  EXPECT_EQ(*RegisterLoadOption(kBoot, card, u"C"), 0);
  EXPECT_EQ(VariableAsHex(u"Boot0000"), ToHex(FromHex(kUnusual)).replace(12, 2, "43"));
  EXPECT_EQ(VariableAsHex(u"BootOrder"), "00000100");
}

TEST_F(OptionStore, EditsTheOrder) {
  PutVariable(u"BootOrder", "0100 0200 0300", EFI_GLOBAL_VARIABLE, kVolatileBootVariable);
  ASSERT_TRUE(InsertIntoOrder(kBoot, 3, 1));
  ASSERT_TRUE(InsertIntoOrder(kBoot, 3, 9));
  EXPECT_EQ(VariableAsHex(u"BootOrder"), "01000300020003000300");
  EXPECT_EQ(ReadVariableWithAttributes(u"BootOrder", EFI_GLOBAL_VARIABLE)->attributes, 7U);

  PutVariable(u"Boot0003", kUnusual);
  ASSERT_TRUE(RemoveLoadOption(kBoot, 3));
  ASSERT_TRUE(RemoveLoadOption(kBoot, 2));
  ASSERT_TRUE(RemoveLoadOption(kBoot, 1));
  EXPECT_TRUE(AllVariables().empty());
}

TEST_F(OptionStore, AFailedAdditionChangesNothing) {
  PutVariable(u"BootOrder", "0000");
  ASSERT_TRUE(WriteLoadOption(kBoot, 0, *MakeLoadOption(u"A", {})));
  const auto before = AllVariables();
  for (const char16_t* name : {u"BootOrder", u"Boot0001"}) {
    const ProtectedVariable read_only(name);
    EXPECT_EQ(RegisterLoadOption(kBoot, card, u"B").Status(), EFI_WRITE_PROTECTED);
    EXPECT_TRUE(AllVariables() == before);
  }
  ExpectCleanFailureOfEachAllocation([this] { return RegisterLoadOption(kBoot, card, u"B"); });
  EXPECT_EQ(AllVariables().size(), 3U);
  EXPECT_EQ(VariableAsHex(u"BootOrder"), "00000100");
}

TEST_F(OptionStore, FindsHotKeysByTheirExactNames) {
  for (const char16_t* name :
       {u"Key000A", u"Key0000", u"KeyFFFF", u"Key000b", u"key0001", u"Key001", u"Key00002", u"Key"}) {
    PutVariable(name, "00");
  }
  PutVariable(u"Key0003", "00", EFI_GUID{1, 2, 3, {}});
  const Vector<UINT16> numbers = *KeyOptionNumbersAscending();
  EXPECT_THAT(std::vector(numbers.begin(), numbers.end()), ElementsAre(0x0000, 0x000A, 0xFFFF));
  EXPECT_EQ(*NextFreeKeyNumber(), 1);
}

TEST_F(OptionStore, KeepsHotKeysPackedAndTiedToTheirOption) {
  PutVariable(u"Boot0005", "313233343536373839");
  ASSERT_TRUE(WriteHotKey(0, {0x80000200, *BootOptionCrc(5), 5, {{{0x0B, 0}, {0, 'B'}, {9, 9}}}}));
  EXPECT_EQ(VariableAsHex(u"Key0000"), "000200802639F4CB05000B00000000004200");

  const HotKey key = *ReadHotKey(0);
  EXPECT_EQ(key.Keys().back().UnicodeChar, u'B');
  EXPECT_TRUE(KeyOptionCrcMatches(key));
  PutVariable(u"Boot0005", "0103");
  EXPECT_FALSE(KeyOptionCrcMatches(key));

  PutVariable(u"Key0000", "000200802639F4CB05000B000000000042");
  EXPECT_EQ(ReadHotKey(0).Status(), EFI_VOLUME_CORRUPTED);
}

}  // namespace

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>

#include "lib/base/scope.h"
#include "lib/device_path/text.h"
#include "lib/load_option/hot_key.h"
#include "lib/load_option/store.h"
#include "tests/support/hex.h"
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

class OptionStore : public testing::Test {
 protected:
  void Put(const char16_t* name, const char* hex) { variables.stored[name] = {FromHex(hex)}; }
  std::string Get(const char16_t* name) {
    return variables.stored.contains(name) ? ToHex(variables.stored[name].data) : "missing";
  }

  FakeVariables variables;
  EFI_BOOT_SERVICES services = *gBS;
  ScopedValue<EFI_BOOT_SERVICES*> own_services{gBS, &services};
  const DevicePath card = *DevPathParseText(u"PcCard(7)");
};

TEST_F(OptionStore, ListsTheSoundOptionsOfAnOrder) {
  EXPECT_EQ(LoadOptionsFromOrder(kDriver).Status(), EFI_OUT_OF_RESOURCES);
  Put(u"DriverOrder", "FFFF 0100 0200 0A00 FF");
  Put(u"DriverFFFF", kUnusual);
  Put(u"Driver0002", "010000000400");
  Put(u"Driver000A", kUnusual);
  const auto options = *LoadOptionsFromOrder(kDriver);
  ASSERT_EQ(options.size(), 2U);
  EXPECT_EQ(options[0].number, 0xFFFF);
  EXPECT_EQ(options[1].number, 0x000A);
}

TEST_F(OptionStore, AddsUnderANumberThatIsNeitherStoredNorListed) {
  Put(u"BootOrder", "0300 0000");
  Put(u"Boot0001", "EE");
  EXPECT_EQ(*RegisterLoadOption(kBoot, card, u"B"), 2);
  EXPECT_EQ(Get(u"Boot0002"), "0100000009004200000001020500077FFF0400");
  EXPECT_EQ(Get(u"BootOrder"), "030000000200");

  std::vector<UINT16> full(0xFFFF);
  std::iota(full.begin(), full.end(), 0);
  ASSERT_TRUE(WriteOrder(kBoot, full));
  EXPECT_EQ(NextFreeOptionNumber(kBoot).Status(), EFI_NOT_FOUND);
}

TEST_F(OptionStore, PrefersAnExactMatchAndOtherwiseOnlyRenames) {
  Put(u"BootOrder", "0000 0100");
  Put(u"Boot0000", kUnusual);
  ASSERT_TRUE(WriteLoadOption(kBoot, 1, *MakeLoadOption(u"B", card)));
  const auto before = variables.stored;
  EXPECT_EQ(*RegisterLoadOption(kBoot, card, u"B"), 1);
  EXPECT_TRUE(variables.stored == before);

  EXPECT_EQ(*RegisterLoadOption(kBoot, card, u"C"), 0);
  EXPECT_EQ(Get(u"Boot0000"), ToHex(FromHex(kUnusual)).replace(12, 2, "43"));
  EXPECT_EQ(Get(u"BootOrder"), "00000100");
}

TEST_F(OptionStore, EditsTheOrder) {
  Put(u"BootOrder", "0100 0200 0300");
  variables.stored[u"BootOrder"].attributes = EFI_VARIABLE_BOOTSERVICE_ACCESS;
  ASSERT_TRUE(MoveInOrder(kBoot, 0, 2));
  ASSERT_TRUE(InsertIntoOrder(kBoot, 3, 0));
  EXPECT_EQ(Get(u"BootOrder"), "0300020003000100");
  EXPECT_EQ(variables.stored[u"BootOrder"].attributes, 7U);
  EXPECT_EQ(MoveInOrder(kBoot, 0, 4).Status(), EFI_INVALID_PARAMETER);

  Put(u"Boot0003", kUnusual);
  ASSERT_TRUE(RemoveLoadOption(kBoot, 3));
  ASSERT_TRUE(RemoveLoadOption(kBoot, 2));
  EXPECT_EQ(RemoveFromOrder(kBoot, 2).Status(), EFI_NOT_FOUND);
  ASSERT_TRUE(RemoveFromOrder(kBoot, 1));
  EXPECT_TRUE(variables.stored.empty());
}

TEST_F(OptionStore, AFailedAdditionChangesNothing) {
  Put(u"BootOrder", "0000");
  ASSERT_TRUE(WriteLoadOption(kBoot, 0, *MakeLoadOption(u"A", {})));
  const auto before = variables.stored;
  for (const char16_t* name : {u"BootOrder", u"Boot0001"}) {
    variables.protected_names = {name};
    EXPECT_EQ(RegisterLoadOption(kBoot, card, u"B").Status(), EFI_WRITE_PROTECTED);
    EXPECT_TRUE(variables.stored == before);
  }
  variables.protected_names.clear();

  static const auto kAllocate = services.AllocatePool;
  static int until_failure;
  services.AllocatePool = [](EFI_MEMORY_TYPE type, UINTN size, void** buffer) EFIAPI {
    return until_failure-- == 0 ? EFI_OUT_OF_RESOURCES : kAllocate(type, size, buffer);
  };
  for (int failing = 0; until_failure = failing, !RegisterLoadOption(kBoot, card, u"B"); ++failing) {
    ASSERT_TRUE(variables.stored == before) << failing;
  }
  EXPECT_GE(until_failure, 0) << "a failed allocation went unreported";
  EXPECT_EQ(Get(u"BootOrder"), "00000100");
}

TEST_F(OptionStore, FindsHotKeysByTheirExactNames) {
  for (const char16_t* name :
       {u"Key000A", u"Key0000", u"KeyFFFF", u"Key000b", u"key0001", u"Key001", u"Key00002", u"Key"}) {
    Put(name, "00");
  }
  variables.stored[u"Key0003"] = {.data = {0}, .vendor = {}};
  const Vector<UINT16> numbers = *KeyOptionNumbersAscending();
  EXPECT_THAT(std::vector(numbers.begin(), numbers.end()), ElementsAre(0x0000, 0x000A, 0xFFFF));
  EXPECT_EQ(*NextFreeKeyNumber(), 1);
}

TEST_F(OptionStore, KeepsHotKeysPackedAndTiedToTheirOption) {
  services.CalculateCrc32 = [](const void* data, UINTN size, UINT32* crc) EFIAPI {
    const ByteSpan bytes = BytesAt(data, size);
    *crc = std::accumulate(bytes.begin(), bytes.end(), 0U);
    return EFI_SUCCESS;
  };
  Put(u"Boot0005", "0102");
  ASSERT_TRUE(WriteHotKey(0, {0x80000200, *BootOptionCrc(5), 5, {{{0x0B, 0}, {0, 'B'}, {9, 9}}}}));
  EXPECT_EQ(Get(u"Key0000"), "000200800300000005000B00000000004200");

  const HotKey key = *ReadHotKey(0);
  EXPECT_EQ(key.Keys().back().UnicodeChar, u'B');
  EXPECT_TRUE(KeyOptionCrcMatches(key));
  Put(u"Boot0005", "0103");
  EXPECT_FALSE(KeyOptionCrcMatches(key));

  variables.stored[u"Key0000"].data.pop_back();
  EXPECT_EQ(ReadHotKey(0).Status(), EFI_VOLUME_CORRUPTED);
}

}  // namespace

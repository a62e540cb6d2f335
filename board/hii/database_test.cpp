#include "board/hii/database.h"

#include <gmock/gmock.h>

#include "board/core/machine.h"
#include "board/core/report.h"
#include "board/hii/bytes.h"
#include "board/hii/package_list.h"
#include "lib/base/tables.h"
#include "tests/support/firmware.h"
#include "tests/support/messages/messages.h"
#include "uefi/hii_database.h"
#include "uefi/hii_string.h"

namespace board {
namespace {

using Blob = std::vector<UINT8>;
namespace msg = test::msg;

constexpr EFI_GUID kListGuid = "5d0c6e0b-3f52-4b0e-9d5c-0a3a4f6f1c11"_guid;

Blob Package(UINT8 type, const Blob& body) {
  Blob package{static_cast<UINT8>(body.size() + 4), 0, 0, type};
  AppendBytes(package, body);
  return package;
}

// A string package of the language "de;de-AT" with the given blocks.
Blob Strings(const Blob& blocks) {
  Blob body{55, 0, 0, 0, 55, 0, 0, 0};
  body.resize(42);
  AppendTerminated(body, std::string("de;de-AT"));
  AppendBytes(body, blocks);
  return Package(EFI_HII_PACKAGE_STRINGS, body);
}

Blob List(std::initializer_list<std::span<const UINT8>> packages) {
  Blob list(sizeof(EFI_HII_PACKAGE_LIST_HEADER));
  for (const auto package : packages) AppendBytes(list, package);
  AppendBytes(list, Package(EFI_HII_PACKAGE_END, {}));
  *reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER*>(list.data()) = {kListGuid, static_cast<UINT32>(list.size())};
  return list;
}

const EFI_HII_PACKAGE_LIST_HEADER* Header(const Blob& list) {
  return reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER*>(list.data());
}

TEST(StringPackage, ReadsEveryKindOfBlockAndWritesThemPlainly) {
  // clang-format off
  auto package = StringPackage::Decode(Strings({
      EFI_HII_SIBT_STRING_SCSU, 'a', 0xE9, 0,
      EFI_HII_SIBT_EXT2, EFI_HII_SIBT_FONT, 6, 0, 0xAA, 0xAA,
      EFI_HII_SIBT_SKIP1, 2,
      EFI_HII_SIBT_STRINGS_UCS2_FONT, 9, 2, 0, 'b', 0, 0, 0, 0x91, 0x21, 0, 0,
      EFI_HII_SIBT_DUPLICATE, 4, 0,
      EFI_HII_SIBT_END}));
  // clang-format on
  ASSERT_TRUE(package);
  package->Set(8, u"new");
  package = StringPackage::Decode(package->Encoded());
  ASSERT_TRUE(package);
  std::vector<std::u16string> texts;
  for (EFI_STRING_ID id = 0; id <= 9; ++id) texts.push_back(package->Find(id) ? *package->Find(id) : u"-");
  EXPECT_THAT(texts, testing::ElementsAre(u"-", u"aé", u"-", u"-", u"b", u"↑", u"b", u"-", u"new", u"-"));
  EXPECT_EQ(package->PrimaryLanguage(), "de");
  EXPECT_EQ(package->SecondaryLanguages(), "de-AT");
}

TEST(PackageList, RefusesDamage) {
  const Blob kDamaged[] = {
      {0, 0, 0, EFI_HII_PACKAGE_FORMS},
      {99, 0, 0, EFI_HII_PACKAGE_FORMS},
      Package(EFI_HII_PACKAGE_STRINGS, {1, 2, 3}),
      Strings({}),
      Strings({EFI_HII_SIBT_STRING_UCS2, 'a', 0, 0}),
      Strings({EFI_HII_SIBT_EXT1, 0, 0, EFI_HII_SIBT_END}),
      Strings({0x77, EFI_HII_SIBT_END}),
      Strings({EFI_HII_SIBT_SKIP2, 0xFF, 0xFF, EFI_HII_SIBT_SKIP1, 1, EFI_HII_SIBT_END}),
  };
  for (const Blob& package : kDamaged)
    EXPECT_FALSE(PackageList::Decode(*Header(List({package})))) << &package - kDamaged;
}

class Database : public testing::Test {
 protected:
  Database() {
    AddDevice<HiiDatabase>();
    gBS->LocateProtocol(&EFI_HII_DATABASE_PROTOCOL_GUID, nullptr, reinterpret_cast<void**>(&database_));
    gBS->LocateProtocol(&EFI_HII_STRING_PROTOCOL_GUID, nullptr, reinterpret_cast<void**>(&strings_));
  }
  ~Database() override { RestartFirmware(); }

  EFI_HII_HANDLE Register(const Blob& list) {
    EFI_HII_HANDLE handle = nullptr;
    EXPECT_EQ(database_->NewPackageList(database_, Header(list), nullptr, &handle), EFI_SUCCESS);
    return handle;
  }

  Blob Export(EFI_HII_HANDLE handle) {
    UINTN size = 0;
    EXPECT_EQ(database_->ExportPackageLists(database_, handle, &size, nullptr), EFI_BUFFER_TOO_SMALL);
    Blob list(size);
    auto* buffer = reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER*>(list.data());
    EXPECT_EQ(database_->ExportPackageLists(database_, handle, &size, buffer), EFI_SUCCESS);
    return list;
  }

  EFI_HII_DATABASE_PROTOCOL* database_ = nullptr;
  EFI_HII_STRING_PROTOCOL* strings_ = nullptr;
};

TEST_F(Database, AnUpdateReplacesOnlyTheTypesThatItBrings) {
  const Blob font = Package(EFI_HII_PACKAGE_SIMPLE_FONTS, {0, 0, 0, 0});
  const Blob new_form = Package(EFI_HII_PACKAGE_FORMS, {3});
  const Blob other = List({font});
  const EFI_HII_HANDLE first =
      Register(List({font, Package(EFI_HII_PACKAGE_FORMS, {1}), Package(EFI_HII_PACKAGE_FORMS, {2}), msg::kPackages}));
  Register(other);
  ASSERT_EQ(database_->UpdatePackageList(database_, first, Header(List({new_form}))), EFI_SUCCESS);

  Blob expected = List({font, new_form, msg::kPackages});
  EXPECT_EQ(Export(first), expected);
  AppendBytes(expected, other);
  EXPECT_EQ(Export(nullptr), expected);

  EFI_HII_HANDLE found[2] = {};
  UINTN size = sizeof(found);
  EXPECT_EQ(database_->ListPackageLists(database_, EFI_HII_PACKAGE_FORMS, nullptr, &size, found), EFI_SUCCESS);
  EXPECT_THAT(std::span(found, size / sizeof(found[0])), testing::ElementsAre(first));
  EXPECT_EQ(database_->ListPackageLists(database_, EFI_HII_PACKAGE_IMAGES, nullptr, &size, found), EFI_NOT_FOUND);
}

TEST_F(Database, TellsWhyAStringIsMissing) {
  const EFI_HII_HANDLE handle = Register(List({msg::kPackages}));
  EFI_STRING_ID id = 0;
  ASSERT_EQ(strings_->NewString(strings_, handle, &id, "fr-FR", nullptr, u"neuf", nullptr), EFI_SUCCESS);
  EXPECT_EQ(id, msg::kPinned + 1);

  CHAR16 text[5];
  const auto get = [&](const char* language, int wanted, UINTN size = sizeof(text)) {
    return strings_->GetString(strings_, language, handle, wanted, text, &size, nullptr);
  };
  EXPECT_EQ(get("FR-fr", id), EFI_SUCCESS);
  EXPECT_EQ(get("fr-FR", id, sizeof(text) - 1), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(get("en-US", id), EFI_INVALID_LANGUAGE);
  EXPECT_EQ(get("en-US", id + 1), EFI_NOT_FOUND);
  EXPECT_EQ(strings_->SetString(strings_, handle, id + 1, "en-US", u"", nullptr), EFI_NOT_FOUND);

  ASSERT_EQ(database_->RemovePackageList(database_, handle), EFI_SUCCESS);
  EXPECT_NE(Register(List({msg::kPackages})), handle);
  EXPECT_EQ(get("en-US", msg::kGreeting), EFI_NOT_FOUND);
  EXPECT_EQ(database_->RemovePackageList(database_, handle), EFI_NOT_FOUND);
  EXPECT_EQ(TakeMisuseReports().size(), 1U);
}

}  // namespace
}  // namespace board

/*
 * Drives the variable services through gRT and gBS, as firmware does, with the store file in a
 * temporary folder. StartProcess sets up the firmware and a new Variables object on the same file,
 * so what is found afterwards was read back from it. PowerOff and PowerOn instead reset the board
 * around the same object.
 */
#include "board/core/variables.h"

#include <gmock/gmock.h>

#include "board/core/machine.h"
#include "board/core/system_control.h"
#include "board/core/unicode.h"
#include "lib/base/tables.h"
#include "tests/support/firmware.h"
#include "tests/support/temporary_folder.h"

namespace board {
namespace {

using testing::ElementsAre;

constexpr EFI_GUID kVendor = "11111111-2222-3333-4444-555555555555"_guid;
constexpr UINT32 kVolatile = EFI_VARIABLE_BOOTSERVICE_ACCESS;
constexpr UINT32 kStored = kVolatile | EFI_VARIABLE_NON_VOLATILE;

EFI_STATUS Set(const CHAR16* name, UINT32 attributes, std::string_view data) {
  return gRT->SetVariable(name, &kVendor, attributes, data.size(), data.data());
}

// "name=data" of each variable, read with the smallest buffers that will do.
std::vector<std::string> All() {
  std::vector<std::string> found;
  // Room for the NUL alone, which is also the empty name that starts the listing.
  std::vector<CHAR16> name(1);
  for (EFI_GUID vendor{};;) {
    UINTN size = name.size() * sizeof(CHAR16);
    const EFI_STATUS status = gRT->GetNextVariableName(&size, name.data(), &vendor);
    // Only ever grows, and keeps the current name, so that the repeated call continues from the
    // same variable. "First" asks for 12 bytes and makes it 6 characters.
    name.resize(size / sizeof(CHAR16) > name.size() ? size / sizeof(CHAR16) : name.size());
    if (status == EFI_BUFFER_TOO_SMALL) continue;
    if (status != EFI_SUCCESS) return found;
    // A size of 0 with a null buffer asks for the data's size, which the second call then uses.
    size = 0;
    EXPECT_EQ(gRT->GetVariable(name.data(), &vendor, nullptr, &size, nullptr), EFI_BUFFER_TOO_SMALL);
    std::string data(size, 0);
    EXPECT_EQ(gRT->GetVariable(name.data(), &vendor, nullptr, &size, data.data()), EFI_SUCCESS);
    found.push_back(ToUtf8(name.data()) + "=" + data);
  }
}

class VariablesTest : public testing::Test {
 protected:
  VariablesTest() { StartProcess(); }
  // Runs before the members are destroyed, so the folder still exists during the restart.
  ~VariablesTest() override { RestartFirmware(); }

  void StartProcess() {
    RestartFirmware();
    AddDevice<Variables>(folder_.path() / "store");
  }

  TemporaryFolder folder_;
};

TEST_F(VariablesTest, WritesFollowTheAttributeRules) {
  // The steps build on each other. "First" and "first" are two variables, as names are compared
  // exactly. "Gone" is deleted once by attributes without access and once by empty data under
  // attributes it doesn't have, so the last deletion finds nothing. The data of 1 << 20 bytes
  // passes the size check alone, but GUID and name take its footprint to 1048576 + 16 + 8, over
  // the limit.
  const struct {
    const CHAR16* name;
    UINT32 attributes;
    std::string data;
    EFI_STATUS status;
  } steps[] = {
      {u"First", kStored, "1", EFI_SUCCESS},
      {u"first", kVolatile, "2", EFI_SUCCESS},
      {u"A longer name", kStored, "3", EFI_SUCCESS},
      {u"First", kStored, "one", EFI_SUCCESS},
      {u"First", kStored | EFI_VARIABLE_APPEND_WRITE, "+", EFI_SUCCESS},
      {u"First", kStored | EFI_VARIABLE_APPEND_WRITE, "", EFI_SUCCESS},
      {u"First", kVolatile, "other attributes", EFI_INVALID_PARAMETER},
      {u"Gone", kStored, "x", EFI_SUCCESS},
      {u"Gone", 0, "x", EFI_SUCCESS},
      {u"Gone", kVolatile, "x", EFI_SUCCESS},
      {u"Gone", kStored | EFI_VARIABLE_RUNTIME_ACCESS, "", EFI_SUCCESS},
      {u"Gone", kStored, "", EFI_NOT_FOUND},
      {u"", kStored, "x", EFI_INVALID_PARAMETER},
      {u"Bad", EFI_VARIABLE_RUNTIME_ACCESS, "x", EFI_INVALID_PARAMETER},
      {u"Bad", kStored | 0x100, "x", EFI_INVALID_PARAMETER},
      {u"Bad", kStored | EFI_VARIABLE_TIME_BASED_AUTHENTICATED_WRITE_ACCESS, "x", EFI_UNSUPPORTED},
      {u"Bad", kStored, std::string(1 << 20, 'x'), EFI_INVALID_PARAMETER},
      {u"Half \xD800 a pair", kStored, "x", EFI_INVALID_PARAMETER},
      {u"\xDC00", kVolatile, "x", EFI_INVALID_PARAMETER},
  };
  for (const auto& step : steps) EXPECT_EQ(Set(step.name, step.attributes, step.data), step.status) << &step - steps;
  // In order of creation: rewriting and appending left "First" in its place.
  EXPECT_THAT(All(), ElementsAre("First=one+", "first=2", "A longer name=3"));

  PowerOff();
  PowerOn();
  // "first" was volatile and goes with the reset.
  EXPECT_THAT(All(), ElementsAre("First=one+", "A longer name=3"));
  StartProcess();
  EXPECT_THAT(All(), ElementsAre("First=one+", "A longer name=3"));
}

TEST_F(VariablesTest, AFullStoreTakesMoreOnceSomethingIsDeleted) {
  // Each variable counts 1,000,000 + 16 + 4 bytes, so 16 of them, "a" to "p", fit in the
  // 16,777,216 bytes of capacity and "q" is refused.
  const std::string large(1'000'000, 'x');
  CHAR16 name[] = u"a";
  while (Set(name, kVolatile, large) == EFI_SUCCESS) ++name[0];
  EXPECT_EQ(Set(name, kVolatile, large), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(Set(u"a", 0, ""), EFI_SUCCESS);
  EXPECT_EQ(Set(name, kVolatile, large), EFI_SUCCESS);

  // A value written in place of another counts for its own size alone.
  EXPECT_EQ(Set(u"b", kVolatile, "small"), EFI_SUCCESS);
  // With "b" cut down to 25 bytes there is room for "r". After that "b" can't grow to full size
  // again, but one more byte still fits.
  ++name[0];
  EXPECT_EQ(Set(name, kVolatile, large), EFI_SUCCESS);
  EXPECT_EQ(Set(u"b", kVolatile, large), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(Set(u"b", kVolatile | EFI_VARIABLE_APPEND_WRITE, "!"), EFI_SUCCESS);
}

TEST_F(VariablesTest, AChangeThatCannotBeSavedDoesNotHappen) {
  Set(u"Name", kStored, "old");
  // A folder with the draft's name makes opening the draft fail, and so every save.
  std::filesystem::create_directory(folder_.path() / "store.new");
  EXPECT_EQ(Set(u"Name", kStored, "new"), EFI_DEVICE_ERROR);
  // A deletion has to reach the file as well, so it fails in the same way and the variable stays.
  EXPECT_EQ(Set(u"Name", 0, ""), EFI_DEVICE_ERROR);
  EXPECT_THAT(All(), ElementsAre("Name=old"));
}

TEST_F(VariablesTest, TheMonotonicCountRisesFromProcessToProcess) {
  UINT64 counts[2] = {};
  for (UINT64& count : counts) {
    StartProcess();
    AddDevice<SystemControl>();
    EXPECT_EQ(gBS->GetNextMonotonicCount(&count), EFI_SUCCESS);
  }
  // The upper 32 bits rise by one from one start to the next, while the lower half is the same
  // after the first call in each.
  EXPECT_EQ(counts[1], counts[0] + (UINT64{1} << 32));
}

// Aims at the variable that Find remembers: it must show a new value, and must be forgotten when
// the variable is deleted or dropped by a reset.
TEST_F(VariablesTest, AVariableWrittenAgainAndAgainIsFoundAsItStandsNow) {
  const auto get = [](const CHAR16* name) {
    EFI_GUID vendor = kVendor;
    std::string data(8, 0);
    UINTN size = data.size();
    const EFI_STATUS status = gRT->GetVariable(name, &vendor, nullptr, &size, data.data());
    return status == EFI_SUCCESS ? data.substr(0, size) : "none";
  };
  for (const char* value : {"one", "two"}) EXPECT_EQ(Set(u"Again", kVolatile, value), EFI_SUCCESS);
  EXPECT_EQ(get(u"Again"), "two");
  EXPECT_EQ(Set(u"Again", kVolatile, ""), EFI_SUCCESS);
  EXPECT_EQ(get(u"Again"), "none");
  EXPECT_EQ(Set(u"Again", kStored, "kept"), EFI_SUCCESS);
  EXPECT_EQ(Set(u"Gone", kVolatile, "soon"), EFI_SUCCESS);
  // Makes "Gone" the last variable found just before the reset removes it, so a remembered
  // iterator would point to a node that no longer exists.
  EXPECT_EQ(get(u"Gone"), "soon");
  PowerOff();
  PowerOn();
  EXPECT_EQ(get(u"Gone"), "none");
  EXPECT_EQ(get(u"Again"), "kept");
}

TEST_F(VariablesTest, ALockHoldsFromTheEndOfDxeUntilAReset) {
  VARIABLE_LOCK_PROTOCOL* lock = nullptr;
  ASSERT_EQ(gBS->LocateProtocol(&VARIABLE_LOCK_PROTOCOL_GUID, nullptr, reinterpret_cast<void**>(&lock)), EFI_SUCCESS);
  EXPECT_EQ(lock->RequestToLock(lock, u"Locked", &kVendor), EFI_SUCCESS);
  // Before the end of DXE a requested lock doesn't hold yet.
  EXPECT_EQ(Set(u"Locked", kStored, "early"), EFI_SUCCESS);

  EFI_EVENT end_of_dxe = nullptr;
  // Signalling one event of a group notifies the others in it, among them the one that PowerOn
  // created for OnEndOfDxe.
  gBS->CreateEventEx(0, 0, nullptr, nullptr, &EFI_END_OF_DXE_EVENT_GROUP_GUID, &end_of_dxe);
  gBS->SignalEvent(end_of_dxe);
  EXPECT_EQ(Set(u"Locked", kStored, "late"), EFI_WRITE_PROTECTED);
  EXPECT_EQ(Set(u"Locked", 0, ""), EFI_WRITE_PROTECTED);
  EXPECT_EQ(lock->RequestToLock(lock, u"Other", &kVendor), EFI_ACCESS_DENIED);
  // The refused request left no lock behind.
  EXPECT_EQ(Set(u"Other", kStored, "free"), EFI_SUCCESS);

  PowerOff();
  PowerOn();
  // The reset cleared the locks but kept the variable, so this write has to use the same
  // attributes as before.
  EXPECT_EQ(Set(u"Locked", kStored, "again"), EFI_SUCCESS);
}

}  // namespace
}  // namespace board

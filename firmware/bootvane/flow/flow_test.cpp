#include "bootvane/boot_test.h"
#include "bootvane/flow/capsules.h"
#include "bootvane/flow/hot_keys.h"
#include "bootvane/flow/memory_check.h"
#include "bootvane/flow/memory_types.h"
#include "bootvane/flow/performance.h"
#include "bootvane/reports.h"
#include "lib/load_option/hot_key.h"
#include "lib/load_option/store.h"
#include "lib/services/processor.h"
#include "tests/support/debug_port.h"
#include "uefi/architectural.h"
#include "uefi/firmware_management.h"
#include "uefi/performance.h"

namespace bootvane {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

class MemoryCheckTest : public BootFlowTest {
 protected:
  MemoryCheckTest() {
    total = 4'000'000;
    needs_initialization = false;
    failure = EFI_SUCCESS;
    boot_state = true;
    AddGraphics();
    Install(test_);
    Install(knobs_);
  }

  static inline UINT64 total;
  static inline bool needs_initialization;
  static inline EFI_STATUS failure;
  static inline bool boot_state;

 private:
  static inline UINT64 steps_;
  // Takes four steps.
  MEMORY_TEST_PROTOCOL test_ = {
      .Initialize = [](MEMORY_TEST_PROTOCOL*, MemoryTestLevel, BOOLEAN* needs)
                        EFIAPI -> EFI_STATUS { return steps_ = 0, *needs = needs_initialization, EFI_SUCCESS; },
      .Step =
          [](MEMORY_TEST_PROTOCOL*, UINT64* tested, UINT64* all, BOOLEAN* found_error, BOOLEAN abort) EFIAPI {
            Note("step %d, abort %d", ++steps_, abort);
            std::tie(*tested, *all, *found_error) = std::tuple(total * steps_ / 4, total, failure == EFI_DEVICE_ERROR);
            return steps_ == 4 ? EFI_NOT_FOUND : failure;
          },
      .Finish = [](MEMORY_TEST_PROTOCOL*) EFIAPI -> EFI_STATUS { return Note("finish"), EFI_SUCCESS; }};
  static inline PCD_PROTOCOL knobs_ = {
      .GetBool = [](UINTN token) EFIAPI -> BOOLEAN { return token == 3 && boot_state; },
      .SetBool = [](UINTN, BOOLEAN value) EFIAPI -> EFI_STATUS { return boot_state = value != 0, EFI_SUCCESS; }};
};

TEST_F(MemoryCheckTest, ShowsItsProgressAndClearsTheBootState) {
  RunMemoryTest(MemoryTestLevel::kQuick);
  EXPECT_THAT(log, testing::IsSupersetOf({"text 10,10 Press ESC key to skip memory test",
                                          "text 10,10 75% of the system memory tested OK", "fill 792,576 7x12",
                                          "finish", "text 10,10 4,000,000 bytes of system memory tested OK\r\n"}));
  EXPECT_FALSE(boot_state);
  total = 0;
  RunMemoryTest(MemoryTestLevel::kQuick);
  EXPECT_THAT(log, Contains("text 10,10 0 bytes of system memory tested OK\r\n"));
}

TEST_F(MemoryCheckTest, EscapeEndsItAtOnceUnlessTheMemoryNeedsInitialising) {
  keys = {{SCAN_ESC, 0}};
  RunMemoryTest(MemoryTestLevel::kQuick);
  EXPECT_THAT(log, testing::AllOf(Contains("finish"), Not(Contains(HasSubstr("step 2")))));
  keys = {{SCAN_ESC, 0}};
  needs_initialization = true;
  RunMemoryTest(MemoryTestLevel::kQuick);
  EXPECT_THAT(log, Contains("step 2, abort 1"));
}

TEST_F(MemoryCheckTest, AFailureIsNeverShownAsSuccess) {
  failure = EFI_NOT_READY;
  RunMemoryTest(MemoryTestLevel::kQuick);
  EXPECT_THAT(log, Not(Contains(HasSubstr("tested OK"))));
  EXPECT_TRUE(boot_state);
  failure = EFI_DEVICE_ERROR;
  EXPECT_DEATH(RunMemoryTest(MemoryTestLevel::kQuick), "Device Error");
}

EFI_HOB_UEFI_CAPSULE HobOf(const EFI_CAPSULE_HEADER& capsule) {
  return {
      {EFI_HOB_TYPE_UEFI_CAPSULE, sizeof(EFI_HOB_UEFI_CAPSULE), 0}, reinterpret_cast<UINTN>(&capsule), sizeof capsule};
}

TEST_F(BootFlowTest, FlaggedCapsulesArePublishedByTheirGuid) {
  EXPECT_EQ(ApplyCapsulesFromHobs(BOOT_WITH_FULL_CONFIGURATION).Status(), EFI_INVALID_PARAMETER);
  EXPECT_TRUE(ApplyCapsulesFromHobs(BOOT_ON_FLASH_UPDATE));
  EXPECT_THAT(TakeDebugOutput(), HasSubstr("We can not find capsule data"));

  constexpr EFI_GUID kOwn = "11111111-2222-3333-4444-555555555555"_guid;
  constexpr UINT32 kFlag = CAPSULE_FLAGS_POPULATE_SYSTEM_TABLE;
  const EFI_CAPSULE_HEADER capsules[] = {{kOwn, 0, kFlag, 0},
                                         {EFI_FIRMWARE_MANAGEMENT_CAPSULE_ID_GUID, 0, kFlag, 0},
                                         {kOwn, 0, 0, 0},
                                         {kOwn, 0, kFlag, 0}};
  SetHobs(BOOT_ON_FLASH_UPDATE, HobOf(capsules[0]), HobOf(capsules[1]), HobOf(capsules[2]), HobOf(capsules[3]));
  EXPECT_TRUE(ApplyCapsulesFromHobs(BOOT_ON_FLASH_UPDATE));
  const auto table = [](const EFI_GUID& guid) {
    const auto* words = static_cast<const EFI_CAPSULE_HEADER**>(FindConfigurationTable(guid));
    return std::vector(words + 1, words + 1 + reinterpret_cast<UINTN>(words[0]));
  };
  EXPECT_THAT(table(kOwn), ElementsAre(&capsules[0], &capsules[3]));
  EXPECT_THAT(table(EFI_FIRMWARE_MANAGEMENT_CAPSULE_ID_GUID), ElementsAre(&capsules[1]));
}

TEST_F(BootFlowTest, AFirmwareCapsuleEndsInAColdReset) {
  const EFI_CAPSULE_HEADER capsule = {.CapsuleGuid = EFI_FIRMWARE_MANAGEMENT_CAPSULE_ID_GUID};
  SetHobs(BOOT_ON_FLASH_UPDATE, HobOf(capsule));
  gRT->ResetSystem = [](EFI_RESET_TYPE type, EFI_STATUS, UINTN, const void*) EFIAPI {
    for (const std::string& line : log) std::cerr << line;
    std::_Exit(static_cast<int>(type));
  };
  EXPECT_EXIT(Ignore(ApplyCapsulesFromHobs(BOOT_ON_FLASH_UPDATE)), testing::ExitedWithCode(EfiResetCold),
              "Capsule Request Cold Reboot.*in 5 seconds.*in 1 seconds ...$");
}

TEST_F(BootFlowTest, ThePagesForEachTypeOfMemoryFollowTheirUse) {
  constexpr const EFI_GUID& kGuid = MEMORY_TYPE_INFORMATION_VARIABLE_GUID;
  const MemoryTypeInformation set_aside[] = {{0, 100}, {1, 400}, {2, 0}, {3, 3}, {4, 7}, {kEndOfMemoryTypes, 0}};
  MemoryTypeInformation in_use[] = {{3, 0}, {2, 2}, {1, 100}, {0, 200}, {kEndOfMemoryTypes, 0}};
  const EFI_HOB_GUID_TYPE header = {{EFI_HOB_TYPE_GUID_EXTENSION, sizeof header + sizeof set_aside, 0}, kGuid};
  gBS->InstallConfigurationTable(&kGuid, in_use);
  const auto stored_after = [&](EFI_BOOT_MODE mode) {
    SetHobs(mode, header, set_aside);
    UpdateMemoryTypeInformation();
    const Bytes stored = ReadVariable(u"MemoryTypeInformation", kGuid).ValueOr({});
    std::vector<UINT32> pages;
    for (ByteReader reader(stored); !reader.AtEnd();) pages.push_back(reader.Read<MemoryTypeInformation>()->pages);
    return pages;
  };
  EXPECT_THAT(stored_after(BOOT_IN_RECOVERY_MODE), ElementsAre());
  EXPECT_THAT(stored_after(BOOT_WITH_FULL_CONFIGURATION), ElementsAre(250, 400, 4, 4, 7, 0));
  EXPECT_THAT(stored_after(BOOT_WITH_DEFAULT_SETTINGS), ElementsAre(250, 125, 4, 0, 7, 0));
}

TEST_F(BootFlowTest, ThePerformanceRecordGoesToThisBootsPages) {
  constexpr const EFI_GUID& kVendor = PERFORMANCE_MEASUREMENT_PROTOCOL_GUID;
  const UINT64 tick_rate = ArchTimerCounterProperties().frequency / 1000;
  static std::vector<PERF_GAUGE_ENTRY> gauges;
  gauges = {{0, "unfinished", "", 5, 0},
            {0, "short", "", 5, 6},
            {0, "a name that is longer than fits", "", 1, 3 * tick_rate},
            {reinterpret_cast<UINTN>(gST->ConsoleInHandle), "no image", "", 2, 2 + 7 * tick_rate}};
  gauges.resize(600, {0, "more", "", 2, 2 + tick_rate});
  const auto accept = [](const void*, const CHAR8*, const CHAR8*, UINT64) EFIAPI -> EFI_STATUS { return EFI_SUCCESS; };
  static PERFORMANCE_MEASUREMENT_PROTOCOL service = {
      accept, accept, [](UINTN key, PERF_GAUGE_ENTRY** entry) EFIAPI -> EFI_STATUS {
        return key < gauges.size() ? (*entry = &gauges[key], EFI_SUCCESS) : EFI_NOT_FOUND;
      }};
  Install(service);

  StartMeasuringBoot();
  const UINT64 address = *ReadVariableAs<UINT64>(u"PerfDataMemAddr", kVendor);
  ASSERT_LT(address, UINT32_MAX);
  PutVariable(u"PerfDataMemAddr", "0800000000000000", kVendor);
  WriteBootPerformanceData();
  WriteBootPerformanceData();
  const auto& [header, records] = *reinterpret_cast<const PerformancePages*>(address);
  EXPECT_EQ(ToHex(BytesOf(header).subspan(1640)), "CC01000050657266");
  EXPECT_EQ(header.ticks_per_millisecond, tick_rate);
  EXPECT_STREQ(records[0].name, "a name that is longer than ");
  EXPECT_EQ(records[0].milliseconds, 3);
  EXPECT_STREQ(records[1].name, " ");
  EXPECT_EQ(records[1].milliseconds, 7);

  const FailingAllocation no_pages(1);
  StartMeasuringBoot();
  EXPECT_EQ(VariableAsHex(u"PerfDataMemAddr", kVendor), "missing");
}

TEST(Performance, AnImageIsNamedAfterItsSymbolFile) {
  EXPECT_EQ(PdbBaseName("C:\\build\\Disk.dll"), "Disk");
  EXPECT_EQ(PdbBaseName("a/b/c.dll"), "a/b/c");
  EXPECT_EQ(PdbBaseName("a.b\\c"), "c");
}

TEST_F(BootFlowTest, AFailedWriteIsReportedWithAllItsParticulars) {
  static EFI_STATUS_CODE_PROTOCOL service = {[](EFI_STATUS_CODE_TYPE type, EFI_STATUS_CODE_VALUE value, UINT32,
                                                const EFI_GUID*,
                                                const EFI_STATUS_CODE_DATA* data) EFIAPI -> EFI_STATUS {
    if (data != nullptr) Note("%x %08x %a", type, value, ToHex(BytesAt(data + 1, data->Size)).c_str());
    return EFI_SUCCESS;
  }};
  Install(service);
  const ProtectedVariable refused(u"A");
  EXPECT_EQ(SetVariableReportingErrors(u"A", {}, 7, FromHex("beef")).Status(), EFI_WRITE_PROTECTED);
  EXPECT_THAT(log, ElementsAre("2 03058002 " + std::string(32, '0') +
                               "0400000000000000"
                               "0200000000000000"
                               "0800000000000080"
                               "0700000000000000"
                               "41000000"
                               "BEEF"));
}

TEST_F(BootFlowTest, AHotKeyNeedsItsWholeSequenceWithEitherHandsModifiers) {
  ASSERT_TRUE(WriteLoadOption(OptionKind::kBoot, 1, *MakeLoadOption(u"Nowhere", Path(u"Pci(1,1)"))));
  constexpr UINT32 kTwoKeys = 2U << EFI_KEY_OPTION_INPUT_KEY_COUNT_SHIFT;
  ASSERT_TRUE(
      WriteHotKey(0, {kTwoKeys | EFI_KEY_OPTION_CONTROL_PRESSED, *BootOptionCrc(1), 1, {{{0, 'a'}, {0, 'b'}}}}));
  ASSERT_TRUE(StartHotkeyService());
  EXPECT_EQ(VariableAsHex(u"BootOptionSupport"), "03030000");

  static EFI_KEY_NOTIFY_FUNCTION notify;
  EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL keyboard = {
      .RegisterKeyNotify = [](EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL*, const EFI_KEY_DATA* key,
                              EFI_KEY_NOTIFY_FUNCTION function, void**) EFIAPI -> EFI_STATUS {
        Note("%c %x", key->Key.UnicodeChar, key->KeyState.KeyShiftState);
        notify = function;
        return EFI_SUCCESS;
      }};
  Install(keyboard);
  ASSERT_THAT(log, ElementsAre("a 80000008", "b 80000008", "a 80000004", "b 80000004"));

  gST->ConOut->Reset = [](EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL*, BOOLEAN) EFIAPI -> EFI_STATUS { return EFI_SUCCESS; };
  const auto boots = [](TextView characters, UINT32 shift_state) {
    for (const CHAR16 character : characters) {
      EFI_KEY_DATA stroke = {{0, character}, {shift_state, 0}};
      notify(&stroke);
    }
    return BootPendingHotkeyOption();
  };
  EXPECT_FALSE(boots(u"axb", EFI_SHIFT_STATE_VALID | EFI_LEFT_CONTROL_PRESSED));
  EXPECT_FALSE(boots(u"ab", EFI_SHIFT_STATE_VALID));
  EXPECT_TRUE(boots(u"ab", EFI_SHIFT_STATE_VALID | EFI_LEFT_CONTROL_PRESSED));
  EXPECT_TRUE(boots(u"ab", EFI_SHIFT_STATE_VALID | EFI_RIGHT_CONTROL_PRESSED));
  EXPECT_TRUE(boots(u"ab", 0));
  EXPECT_FALSE(boots(u"", 0));
}

}  // namespace
}  // namespace bootvane

#include "lib/services/platform.h"

#include <gtest/gtest.h>

#include <vector>

#include "lib/base/scope.h"
#include "lib/base/sort.h"
#include "lib/device_path/text.h"
#include "lib/services/collation.h"
#include "lib/services/debug_file_name.h"
#include "lib/services/firmware_volume.h"
#include "lib/services/helpers.h"
#include "lib/services/performance.h"
#include "lib/services/processor.h"
#include "lib/services/protocol.h"
#include "lib/services/status_code.h"
#include "tests/support/debug_port.h"
#include "tests/support/firmware.h"
#include "tests/support/leaks.h"
#include "tests/support/variables.h"
#include "uefi/collation.h"
#include "uefi/loaded_image.h"
#include "uefi/performance.h"

const EFI_GUID gImageIdentity = "11111111-2222-3333-4444-555555555555"_guid;

namespace {

constexpr EFI_GUID kName = "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee"_guid;

TEST(Hob, FindsBlocksByNameAndStopsAtABrokenOne) {
  struct {
    EFI_HOB_HANDOFF_INFO_TABLE handoff = {.Header = {EFI_HOB_TYPE_HANDOFF, 56, 0}};
    EFI_HOB_GUID_TYPE other = {{EFI_HOB_TYPE_GUID_EXTENSION, 24, 0}, gImageIdentity};
    EFI_HOB_GUID_TYPE wanted = {{EFI_HOB_TYPE_GUID_EXTENSION, 32, 0}, kName};
    UINT64 data = 7;
    EFI_HOB_GENERIC_HEADER end = {EFI_HOB_TYPE_END_OF_HOB_LIST, 8, 0};
  } list;
  EXPECT_EQ(HobLibNextOfType(EFI_HOB_TYPE_HANDOFF, &list.handoff.Header), &list.handoff.Header);
  EXPECT_EQ(HobLibNextGuided(kName, &list.handoff.Header), &list.wanted);
  EXPECT_TRUE(BytesEqual(HobData(list.wanted), BytesOf(list.data)));
  EXPECT_EQ(HobLibNextGuided(gImageIdentity, &list.wanted.Header), nullptr);
  list.other.Header.HobLength = 0;
  EXPECT_EQ(HobLibNextGuided(kName, &list.handoff.Header), nullptr);
}

// A volume whose every file has one section, of one byte.
struct Volume : EFI_FIRMWARE_VOLUME2_PROTOCOL {
  Volume(EFI_SECTION_TYPE held, UINT8 byte) : EFI_FIRMWARE_VOLUME2_PROTOCOL{}, held(held), byte(byte) {
    ReadSection = [](EFI_FIRMWARE_VOLUME2_PROTOCOL* self, const EFI_GUID*, EFI_SECTION_TYPE type, UINTN, void** buffer,
                     UINTN* size, UINT32*) EFIAPI -> EFI_STATUS {
      if (type != static_cast<Volume*>(self)->held) return EFI_NOT_FOUND;
      *buffer = PoolAllocCopy(*size = 1, &static_cast<Volume*>(self)->byte);
      return EFI_SUCCESS;
    };
  }

  EFI_SECTION_TYPE held;
  UINT8 byte;
  InstalledProtocol installed = *InstallProtocol(nullptr, *this);
};

TEST(FirmwareVolume, PrefersTheImagesOwnAndTakesPe32ForTe) {
  const LeakCheck leak_check;
  Volume first(EFI_SECTION_RAW, 1), own(EFI_SECTION_RAW, 2), last(EFI_SECTION_PE32, 3);
  EFI_LOADED_IMAGE_PROTOCOL image = {.DeviceHandle = own.installed.Handle()};
  const InstalledProtocol loaded = *InstallProtocol(nullptr, image);
  const ScopedValue as_image(gImageHandle, loaded.Handle());
  EXPECT_EQ(FvReadSectionAnywhere(kName, EFI_SECTION_RAW, 0)->front(), 2);
  EXPECT_EQ(FvReadSectionAnywhere(kName, EFI_SECTION_TE, 0)->front(), 3);
  EXPECT_EQ(FvReadSectionAnywhere(kName, EFI_SECTION_VERSION, 0).Status(), EFI_NOT_FOUND);
  image.DeviceHandle = nullptr;
  EXPECT_EQ(FvReadSectionAnywhere(kName, EFI_SECTION_RAW, 0)->front(), 1);
}

TEST(FirmwareVolume, ReadsTheNameOfAWholeFileNodeOnly) {
  MEDIA_FW_VOL_FILEPATH_DEVICE_PATH node = FvFilePathNodeInit(kName);
  EXPECT_EQ(FvFilePathNodeName(&node.Header), kName);
  --node.Header.Length[0];
  EXPECT_EQ(FvFilePathNodeName(&node.Header), std::nullopt);
}

TEST(DebugFileName, FollowsEachKindOfHeaderAndNeverLeavesTheImage) {
  using Words = std::vector<std::pair<size_t, UINT32>>;
  const auto pe = [](UINT32 machine, UINT32 magic, size_t count_at, UINT32 count) {
    return Words{{0, 0x5A4D},   {0x3C, 0x40},      {0x40, 0x4550},           {0x44, machine},
                 {0x58, magic}, {count_at, count}, {count_at + 0x34, 0x200}, {count_at + 0x38, 56}};
  };
  const struct {
    Words headers;
    UINT32 record_address;
    AsciiView signature;
    AsciiView name;
  } cases[] = {
      {pe(0xAA64, 0x20B, 0xC4, 7), 0x300, "RSDS", "89"},
      {pe(0x014C, 0x20B, 0xB4, 7), 0x300, "NB10", "0123456789"},
      {pe(0x8664, 0x10B, 0xB4, 7), 0x300, "NB10", "none"},
      {pe(0xAA64, 0x20B, 0xC4, 6), 0x300, "RSDS", "none"},
      {pe(0xAA64, 0x20B, 0xC4, 7), 0x300, "ABCD", "none"},
      {pe(0xAA64, 0x20B, 0xC4, 7), 0xFFFFFFFF, "RSDS", "none"},
      {{{0, 0x5A56}, {6, 0x128}, {32, 0x300}, {36, 56}}, 0x400, "MTOC", "456789"},
      {{{0, 0x5A56}, {6, 0x128}, {32, 0}, {36, 56}}, 0x400, "MTOC", "none"},
  };
  for (const auto& row : cases) {
    std::vector<UINT8> image(0x31B);
    for (const auto& [offset, word] : row.headers) WriteAt(image, offset, word);
    // The second entry of the directory is the CodeView one.
    const UINT32 entry[] = {2, 1, row.record_address};
    WriteAt(image, 0x200 + 28 + 12, entry);
    row.signature.copy(reinterpret_cast<char*>(&image[0x300]), 4);
    WriteAt(image, 0x310, "0123456789");
    EXPECT_EQ(PeCoffDebugFileName(image).ValueOr("none"), row.name) << &row - cases;
    for (; !image.empty(); image.pop_back()) EXPECT_FALSE(PeCoffDebugFileName({image.data(), image.size() - 1}));
  }
}

TEST(Performance, FindsTheServiceOnceItIsThere) {
  EXPECT_EQ(PerfLibBeginMeasurement(nullptr, "BDS", nullptr, 0).Status(), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(PerfLibFinishMeasurement(nullptr, "BDS", nullptr, 0).Status(), EFI_NOT_FOUND);
  EXPECT_FALSE(PerfLibReadMeasurement(0));

  static PERF_GAUGE_ENTRY_EX log = {.Entry = {.Token = "BDS"}};
  static PERFORMANCE_MEASUREMENT_EX_PROTOCOL service = {
      .Start = [](const void*, const CHAR8*, const CHAR8*, UINT64 time, UINT32 identifier) EFIAPI -> EFI_STATUS {
        return log.Entry.StartTimeStamp = time, log.Identifier = identifier, EFI_SUCCESS;
      },
      .End = [](const void*, const CHAR8*, const CHAR8*, UINT64 time, UINT32)
                 EFIAPI -> EFI_STATUS { return log.Entry.EndTimeStamp = time, EFI_SUCCESS; },
      .Get = [](UINTN key, PERF_GAUGE_ENTRY_EX** entry)
                 EFIAPI -> EFI_STATUS { return *entry = &log, key == 0 ? EFI_SUCCESS : EFI_NOT_FOUND; }};
  const InstalledProtocol installed = *InstallProtocol(nullptr, service);
  ASSERT_TRUE(PerfLibBeginMeasurementEx(nullptr, "BDS", nullptr, 1, 9));
  ASSERT_TRUE(PerfLibFinishMeasurement(nullptr, "BDS", nullptr, 2));
  const IdentifiedMeasurement read = PerfLibReadMeasurementEx(0).value();
  EXPECT_EQ(std::tuple(read.token, read.start, read.end, read.identifier), std::tuple("BDS", 1U, 2U, 9U));
  EXPECT_FALSE(PerfLibReadMeasurement(1));
}

TEST(StatusCode, ReportsLargeDataOnlyWhereThePoolCanBeUsed) {
  static size_t reported_size;
  static EFI_STATUS_CODE_PROTOCOL service = {
      [](EFI_STATUS_CODE_TYPE, EFI_STATUS_CODE_VALUE, UINT32, const EFI_GUID* caller, const EFI_STATUS_CODE_DATA* data)
          EFIAPI -> EFI_STATUS {
            EXPECT_EQ(*caller, gImageIdentity);
            EXPECT_EQ(data->Type, EFI_STATUS_CODE_SPECIFIC_DATA_GUID);
            EXPECT_EQ(reinterpret_cast<const UINT8*>(data)[data->HeaderSize + data->Size - 1], 0xAB);
            return reported_size = data->Size, EFI_SUCCESS;
          }};
  const auto report = [](size_t size) {
    return StatusCodeReportEx(EFI_ERROR_CODE | EFI_ERROR_MINOR, 0, 0, nullptr, nullptr, std::vector<UINT8>(size, 0xAB));
  };
  EXPECT_EQ(report(1).Status(), EFI_UNSUPPORTED);
  const InstalledProtocol installed = *InstallProtocol(nullptr, service);
  EXPECT_EQ(StatusCodeReport(4, 0).Status(), EFI_UNSUPPORTED);
  ExpectCleanFailureOfEachAllocation([&] { return report(493); });
  EXPECT_EQ(reported_size, 493);
  EXPECT_EQ(report(0x10000).Status(), EFI_OUT_OF_RESOURCES);

  const RaisedTpl raised(TPL_HIGH_LEVEL);
  EXPECT_TRUE(report(492));
  EXPECT_EQ(report(493).Status(), EFI_OUT_OF_RESOURCES);
}

TEST(BootEvents, ReadyToBootNotifiesItsOwnGroupOnly) {
  const auto count = [](EFI_EVENT, void* counter) EFIAPI { ++*static_cast<int*>(counter); };
  const LeakCheck leak_check;
  int ready = 0;
  int legacy = 0;
  const Event ready_event = *CreateReadyToBootEventEx(TPL_CALLBACK, count, &ready);
  const Event legacy_event = *CreateLegacyBootEventEx(TPL_CALLBACK, count, &legacy);
  ASSERT_TRUE(SignalReadyToBoot());
  EXPECT_EQ(std::pair(ready, legacy), std::pair(1, 0));
}

// Compares without regard to ASCII case, for the comparers that ask the firmware's collation.
EFI_UNICODE_COLLATION_PROTOCOL& AsciiCollation() {
  static EFI_UNICODE_COLLATION_PROTOCOL collation = {
      .StriColl = [](EFI_UNICODE_COLLATION_PROTOCOL*, const CHAR16* first, const CHAR16* second)
                      EFIAPI { return CompareNoCase(first, second); }};
  return collation;
}

TEST(Collation, SortsPathsByTextWithTheEmptyOneFirst) {
  const InstalledProtocol installed = *InstallProtocol(nullptr, AsciiCollation());
  DevicePath paths[] = {*DevPathParseText(u"Pci(0x1,0x0)"), {}, *DevPathParseText(u"file")};
  QuickSortElements(paths, CompareDevicePathsByText);
  EXPECT_TRUE(paths[0].empty());
  EXPECT_EQ(*DevPathRenderText(paths[1]), u"file");
}

TEST(Collation, ComparesTextsInPlaceWithoutMemory) {
  const InstalledProtocol installed = *InstallProtocol(nullptr, AsciiCollation());
  const TextView line = u"Report.TXT and report.txt";
  const FailingAllocation failing(1);
  EXPECT_EQ(CompareStringsNoCase(line.substr(0, 10), line.substr(15)), 0);
  EXPECT_LT(CompareStringsNoCase(line.substr(0, 6), line.substr(15, 10)), 0);
  EXPECT_GT(CompareStringsNoCase(line.substr(0, 3), line.substr(11, 3)), 0);
}

TEST(Processor, VisitsEachLineThatARangeTouches) {
  const auto lines = [](UINTN start, size_t length) {
    static std::vector<UINTN> visited;
    CacheLineRangeApply(start, length, [](UINTN line) { visited.push_back(line); }, 64);
    return std::exchange(visited, {});
  };
  EXPECT_EQ(lines(0x1003, 0x40), (std::vector<UINTN>{0x1000, 0x1040}));
  EXPECT_EQ(lines(UINT64_MAX - 63, 64), std::vector<UINTN>{UINT64_MAX - 63});
  EXPECT_TRUE(lines(0x1003, 0).empty());
}

TEST(Processor, RefusesTimerRegistersThatAreNotOurs) {
  TakeDebugOutput();
  EXPECT_FALSE(GenericTimerRegisterRead(TimerRegister::kHypervisorControl));
  EXPECT_TRUE(TakeDebugOutput().contains("Hypervisor Mode"));
  EXPECT_FALSE(GenericTimerRegisterRead(TimerRegister{15}));
  EXPECT_EQ(TakeDebugOutput(), "Unknown KESTRA Generic Timer register F. \r\n ");
}

class Helpers : public TestWithVariables {};

TEST_F(Helpers, ReadVariablesWholeAndGiveRunTimePool) {
  constexpr EFI_GUID kVendor = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"_guid;
  const LeakCheck leak_check;
  PutVariable(u"Timeout", "0500");
  PutVariable(u"Timeout", "010203", kVendor);
  EXPECT_EQ(ToHex(*GetGlobalVariableAllocated(u"Timeout")), "0500");
  EXPECT_EQ(ToHex(*GetVariableAllocated(u"Timeout", kVendor)), "010203");
  EXPECT_EQ(GetVariableAllocated(u"Absent", kVendor).Status(), EFI_NOT_FOUND);
  EXPECT_TRUE(UefiHelperLibConstructor());

  void* block = PoolAllocRuntime(24);
  ASSERT_NE(block, nullptr);
  PoolRelease(block);
}

}  // namespace

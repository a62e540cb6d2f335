#include "bootvane/maintenance/maintenance.h"

#include <fstream>

#include "board/devices/storage/volume.h"
#include "bootvane/devices/consoles.h"
#include "bootvane/maintenance/maintenance_page.h"
#include "bootvane/pages/pages_test.h"
#include "bootvane/settings.h"
#include "lib/base/scope.h"
#include "tests/support/temporary_folder.h"

namespace bootvane {
namespace {

using Slots = std::vector<UINT32>;
const std::string kCommit = "Commit Changes and Exit";
const std::string kDiscard = "Discard Changes and Exit";

class MaintenanceTest : public SetupPagesTest {
 protected:
  MaintenanceTest() { EXPECT_TRUE(page.Install() && explorer.Install()); }

  void Visit(std::initializer_list<Step> script) {
    Play([this] { return page.Visit(explorer); }, script);
  }

  static void AddThreeOptions() {
    AddOption(0xA, u"One");
    AddOption(0xB, u"Inactive", 0);
    AddOption(0xC, u"Two");
    AddOption(0xD, u"Three");
  }

  static bool Exists(const CHAR16* name) { return VariableExists(name, EFI_GLOBAL_VARIABLE); }

  static inline const Step kSave = Act(DISPLAY_ACTION_SUBMIT);
  static inline const Step kLeave = Act(DISPLAY_ACTION_EXIT);
  MaintenancePage page;
  FileExplorer explorer;
};

TEST_F(SetupPagesTest, TheMaintenanceManagerLeavesNothingBehind) {
  const size_t handles = EveryHandle()->size();
  const size_t lists = HiiCollectHandles()->size();
  ExpectCleanFailureOfEachAllocation([] {
    const ScopeGuard uninstall([] { BootMaintUninstall(); });
    return BootMaintInstall();
  });
  EXPECT_EQ(EveryHandle()->size(), handles);
  EXPECT_EQ(HiiCollectHandles()->size(), lists);
}

TEST_F(MaintenanceTest, OnlyACommitWritesAndOnlyWhatHasChanged) {
  AddThreeOptions();
  auto expected = AllVariables();
  expected[u"Timeout"] = "0300";
  Visit({kSave, Choose("Boot Options"), Choose("Delete"), Choose("Two", 1), Choose(kDiscard), Choose("Change"),
         Fill("Change", Slots{0xE, 0xD, 0xB}), Choose(kDiscard), Choose("Go Back"), Choose("Set Time"),
         See({"Set Time Out Value", "Auto Boot Time-out: 10", kCommit, kDiscard}), Choose("Auto", 3), Choose(kCommit),
         Choose("Set Boot Next"), Pick("Boot Next", "Two"), kEscape, kEscape});
  EXPECT_EQ(AllVariables(), expected);
}

TEST_F(MaintenanceTest, OneCommitReordersDeletesAndSetsBootNextByTheOptionsThatWereShown) {
  AddThreeOptions();
  Visit({Choose("Set Boot Next"), Pick("Boot Next", "Two"), kEscape, Choose("Boot Options"), Choose("Change"),
         See({"Change Boot Order", "Change the order: One: Two: Three", kCommit, kDiscard}),
         Fill("Change", Slots{0xE, 0xB, 0xD}), kEscape, Choose("Delete"), Choose("One", 1), kSave,
         See({"Delete Boot Option", "Three: 0", "Two: 0", kCommit, kDiscard}), Do([] {
           EXPECT_EQ(Order(), (Numbers{0xD, 0xC, 0xB}));
           EXPECT_EQ(VariableAsHex(u"BootNext"), "0C00");
         }),
         Choose("Two", 1), Choose(kCommit), kLeave});
  EXPECT_EQ(Order(), (Numbers{0xD, 0xB}));
  EXPECT_FALSE(Exists(u"BootNext") || Exists(u"Boot000A") || Exists(u"Boot000C"));
}

TEST_F(MaintenanceTest, BootNextIsShownAndCleared) {
  AddThreeOptions();
  PutVariable(u"BootNext", "0D00");
  Visit({Choose("Set Boot Next"), See({"Set Boot Next Value", "Boot Next Value: Three", kCommit, kDiscard}),
         Pick("Boot Next", "NONE"), Choose(kCommit), kEscape});
  EXPECT_FALSE(Exists(u"BootNext"));
}

TEST_F(MaintenanceTest, RestoringTheDefaultsAfterADeletionLeavesBootNextAlone) {
  AddThreeOptions();
  PutVariable(u"BootNext", "0C00");
  Visit({Choose("Set Boot Next"), kEscape, Choose("Boot Options"), Choose("Delete"), Choose("One", 1), Choose(kCommit),
         Act(DISPLAY_ACTION_DEFAULT), kSave, kLeave});
  EXPECT_EQ(VariableAsHex(u"BootNext"), "0C00");
}

TEST_F(MaintenanceTest, AFailedCommitIsReportedAndItsRepetitionHitsNoOtherOption) {
  AddThreeOptions();
  std::optional<ProtectedVariable> protection(std::in_place, u"Timeout");
  Visit({Choose("Set Time"), Choose("Auto", 3), kEscape, Choose("Boot Options"), Choose("Delete"), Choose("One", 1),
         Choose(kCommit), Act(DISPLAY_ACTION_GOTO, DISPLAY_STATUS_SUBMIT_FAIL), Do([&] { protection.reset(); }),
         Choose(kCommit), kLeave});
  EXPECT_EQ(Order(), (Numbers{0xB, 0xC, 0xD}));
  EXPECT_EQ(VariableAsHex(u"Timeout"), "0300");
}

TEST_F(MaintenanceTest, OptionsThatAreDamagedOrBeyondTheListsKeepTheirPlaceInTheOrder) {
  Numbers order;
  for (UINT16 number = 0; number < 103; ++number) {
    AddOption(number, *Format(u"Driver %d.", number), 0, u"Pci(1,0)", {}, OptionKind::kDriver);
    order.push_back(number);
  }
  PutVariable(u"Driver0066", "01000000 FFFF 4100");
  Visit({Choose("Driver Options"), Choose("Change"), Fill("Change", Slots{2, 1}), Choose(kCommit), Choose("Delete"),
         Choose("Driver 99.", 1), Choose(kCommit), kLeave});
  std::swap(order[0], order[1]);
  std::erase(order, 99);
  EXPECT_EQ(Order(OptionKind::kDriver), order);
  EXPECT_EQ(BmmAddOption(OptionKind::kDriver, Path(u"Pci(1,0)"), {}, false).Status(), EFI_OUT_OF_RESOURCES);
}

TEST_F(MaintenanceTest, NoFailedAllocationLosesAnOptionOrLeaksMemory) {
  AddThreeOptions();
  const BmmMenus menus = *BmmMenus::Load();
  const BmmData before = menus.Read();
  BmmData after = before;
  after.BootOptionOrder = {0xE, 0xD, 0xB};
  after.BootOptionDel.deletes[1] = 1;
  ExpectCleanFailureOfEachAllocation([&] { return menus.Write(before, after); });
  EXPECT_EQ(Order(), (Numbers{0xD, 0xA, 0xB}));
}

class ConsolesTest : public MaintenanceTest {
 protected:
  static void Put(const CHAR16* name, std::initializer_list<TextView> instances) {
    DevicePath paths;
    for (const TextView instance : instances) ASSERT_TRUE(paths.AppendInstance(Path(instance)));
    PutVariable(name, ToHex(paths.bytes()));
  }

  static Log Instances(const CHAR16* name) {
    Log texts;
    const DevicePath paths = ReadPathVariable(name, EFI_GLOBAL_VARIABLE).ValueOr({});
    for (const DeviceNodes instance : paths.Instances()) texts.push_back(Narrow(*PathToDisplayText(instance)));
    return texts;
  }

  EFI_SERIAL_IO_MODE mode = {.BaudRate = 115200, .DataBits = 8, .Parity = NoParity, .StopBits = OneStopBit};
  EFI_SERIAL_IO_PROTOCOL port = {.GetControl = [](auto*, UINT32*) EFIAPI -> EFI_STATUS { return EFI_UNSUPPORTED; },
                                 .Mode = &mode};
};

TEST_F(ConsolesTest, DevicesAreChosenAndTheSetupModeIsNoted) {
  const ScopedValue columns(PcdSetupTextColumns, 80);
  const ScopedValue rows(PcdSetupTextRows, 25);
  Put(u"ConOutDev", {u"Pci(1,0)", u"Serial(0)/Uart(9600,8,N,1)/VenVt100()", u"Pci(2,0)"});
  Put(u"ConOut", {u"Pci(2,0)", u"Pci(7,0)"});
  Put(u"ErrOutDev", {u"Pci(1,0)"});
  Put(u"ErrOut", {u"Pci(1,0)"});
  Visit({Choose("Console"), Choose("Console Output Device"),
         See({"Console Output Device Select", "Pci(0x1,0x0): 0", "Pci(0x2,0x0): 1", kCommit, kDiscard}),
         Choose("Pci(0x1", 1), Choose("Pci(0x2", 0), Choose(kCommit), Choose("Console Standard"), Choose("Pci", 0),
         Choose(kCommit), Choose("Console Output Mode"), Pick("Set", "100 x 31"), kLeave});
  EXPECT_EQ(Instances(u"ConOut"), (Log{"Pci(0x1,0x0)", "Pci(0x7,0x0)"}));
  EXPECT_FALSE(Exists(u"ErrOut") || Exists(u"ConIn"));

  // Through the browser this would leave a reset pending for the tests that follow.
  BmmData larger = {};
  larger.ConOutModeIndex = 1;
  EXPECT_TRUE(BmmMenus::Load()->Write({}, larger));
  EXPECT_TRUE(PcdSetupTextColumns == 100 && PcdSetupTextRows == 31);
  EXPECT_EQ(BmmMenus::Load()->Read().ConOutModeIndex, 1);
}

TEST_F(ConsolesTest, ATerminalsSettingsGoIntoItsInstancesAndNoOthers) {
  for (const TextView path :
       {u"Serial(1)/Uart(115200,8,N,1)", u"Serial(0)/Uart(115200,8,N,1)", u"Pci(3,0)/Uart(0,8,N,1)"}) {
    Install(port, AddDevice(path));
  }
  Put(u"ConOut", {u"Serial(0)/Uart(57600,7,E,2)/VenVt100()", u"Pci(3,0)/Uart(300,8,N,1)/VenVt100()"});
  Put(u"ConIn", {u"Serial(1)/Uart(1234,8,N,1)/VenUtf8()"});
  const Log input = Instances(u"ConIn");
  const Step list = See({"COM Attribute Setup Page", "Go Back To Main Page", "Serial(0x0)/Uart(115200,8,N,1)",
                         "Serial(0x1)/Uart(115200,8,N,1)", kDiscard});
  Visit({Choose("Console"), Choose("COM"), list, Choose("Serial(0x0)"),
         See({"Set COM Attributes", "Set COM Baud Rate: 57600", "Set COM Data Bits: 7", "Set COM Parity: Even",
              "Set COM Stop Bits: Two", "Set COM Terminal Type: VT_100", "Set COM Flow Control: None", kCommit,
              kDiscard}),
         Pick("Set COM Baud", "9600"), Pick("Set COM Flow", "Hardware"), Choose(kCommit), list, kLeave});
  EXPECT_EQ(Instances(u"ConOut"), (Log{"Pci(0x3,0x0)/Uart(300,8,N,1)/VenVt100()",
                                       "Serial(0x0)/Uart(9600,7,E,2)/UartFlowCtrl(Hardware)/VenVt100()"}));
  EXPECT_EQ(Instances(u"ConIn"), input);
}

TEST(LegacyOrder, AChoiceMovesReplacesOrDisablesADevice) {
  using Order = std::vector<UINT8>;
  constexpr UINT8 kNone = kNoLegacyDevice;
  const std::tuple<Order, size_t, UINT8, Order> cases[] = {
      {{3, 5, 7}, 0, kNone, {5, 7, kNone}}, {{3, 5, 7}, 2, 3, {5, 7, 3}},
      {{3, 5, 7}, 0, 7, {7, 3, 5}},         {{3, 5, 7}, 1, 5, {3, 5, 7}},
      {{3, 5, kNone}, 0, 7, {7, 5, kNone}}, {{3, kNone, kNone}, 2, 7, {3, 7, kNone}},
      {{3, 5, kNone}, 2, 3, {5, 3, kNone}}};
  for (auto [order, position, device, expected] : cases) {
    BmmLegacyReorder(order, position, device);
    EXPECT_EQ(order, expected);
  }
}

TEST_F(MaintenanceTest, LegacyOptionsFollowTheOrderOfTheirDevices) {
  static BBS_TABLE table[] = {{.DeviceType = BBS_TYPE_FLOPPY},
                              {.DeviceType = BBS_TYPE_HARDDRIVE},
                              {.DeviceType = BBS_TYPE_HARDDRIVE},
                              {.DeviceType = BBS_TYPE_HARDDRIVE},
                              {.BootPriority = BBS_IGNORE_ENTRY, .DeviceType = BBS_TYPE_HARDDRIVE}};
  LEGACY_BOOT_PROTOCOL service = {
      .GetBbsInfo = [](auto*, UINT16*, void**, UINT16* count, BBS_TABLE** entries)
                        EFIAPI -> EFI_STATUS { return *count = std::size(table), *entries = table, EFI_SUCCESS; }};
  Install(service);
  for (const UINT16 index : Numbers{1, 2, 3}) {
    const LEGACY_BOOT_OPTION_BBS_DATA data = {table[index], index};
    AddOption(index, *Format(u"Disk %d", index), LOAD_OPTION_ACTIVE, u"BBS(HD,d,0)", BytesOf(data));
    if (index == 1) AddOption(9, u"Between");
  }
  PutVariable(kLegacyDevOrder, "02 0800 0100 0200 0300  01 4000 0000", LEGACY_DEV_ORDER_VENDOR_GUID,
              kStoredBootVariable);

  Visit({Choose("Boot Options"), Choose("Change"),
         See({"Change Boot Order", "Change the order: Disk 1: Between", kCommit, kDiscard}), kEscape, Choose("Delete"),
         See({"Delete Boot Option", "Between: 0", kCommit, kDiscard}), kEscape, Choose("Set Legacy Floppy"),
         See({"Set Legacy Floppy Drive Order", kCommit, kDiscard}), kEscape, Choose("Set Legacy HardDisk"),
         Pick("HardDisk Drive #00", "Secondary Master Harddisk"), Pick("HardDisk Drive #01", "Disabled"),
         See({"Set Legacy HardDisk Drive Order", "HardDisk Drive #00: Secondary Master Harddisk",
              "HardDisk Drive #01: Primary Slave Harddisk", "HardDisk Drive #02: Disabled", kCommit, kDiscard}),
         Choose(kCommit), kLeave});
  EXPECT_EQ(VariableAsHex(kLegacyDevOrder, LEGACY_DEV_ORDER_VENDOR_GUID), "0208000300020001FF0140000000");
  EXPECT_EQ(Order(), (Numbers{3, 9, 2, 1}));
  EXPECT_FALSE(LoadOptionFromVariable(OptionKind::kBoot, 1)->IsActive());
}

class ExplorerTest : public MaintenanceTest {
 protected:
  ExplorerTest() {
    std::filesystem::create_directories(folder_.path() / "tools");
    for (const char* name : {"A.EFI", "readme.txt", "a.ef", "tools/b.efi.bak"})
      std::ofstream(folder_.path() / name) << "x";
    board::AddDevice<board::Volume>(folder_.path(), std::nullopt, 0);
  }

  static std::string FileOf(const LoadOption& option) { return Narrow(*option.path.Last().PathName()); }

  const Step kVolume = Choose("");

 private:
  TemporaryFolder folder_;
};

TEST_F(ExplorerTest, TheChosenFileBecomesAnOptionEvenAfterTheUserHasWalkedOn) {
  AddOption(0, u"First");
  const std::u16string longest(75, u'd');
  Visit({Choose("Boot Options"),
         Choose("Add"),
         kVolume,
         See({"File Explorer", "<tools>", "A.EFI"}),
         Choose("A.EFI"),
         Fill("Input the", longest),
         Fill("Input Optional", TextView(u"abc")),
         kEscape,
         Choose("<tools>"),
         Choose("b.efi.bak"),
         See({"Modify Boot Option Description", "b.efi.bak", "Input the description: " + Narrow(longest),
              "Input Optional Data: abc", kCommit, kDiscard}),
         kEscape,
         Choose("<..>"),
         Choose("<tools>"),
         kSave,
         kEscape,
         Choose("Set Boot Next"),
         Pick("Boot Next", Narrow(longest)),
         Choose(kCommit),
         kEscape});
  const LOAD_OPTION_RECORD option = *LoadOptionFromVariable(OptionKind::kBoot, 1);
  EXPECT_EQ(FileOf(option), "\\tools\\b.efi.bak");
  EXPECT_EQ(ToHex(option.optional_data), "6100620063000000");
  EXPECT_EQ(Order(), (Numbers{0, 1}));
  EXPECT_EQ(VariableAsHex(u"BootNext"), "0100");
}

TEST_F(ExplorerTest, ADriverOptionIsAddedOnceAndNamedAfterItsVariable) {
  Visit({Choose("Driver Options"), Choose("Add"), Choose("Add"), kVolume, Choose("<tools>"), Choose("<..>"),
         Choose("A.EFI"), Fill("Input Optional", TextView(u"x")), Choose("Load Option Reconnect", 1), kSave,
         Choose(kCommit), kEscape});
  const LOAD_OPTION_RECORD option = *LoadOptionFromVariable(OptionKind::kDriver, 0);
  EXPECT_TRUE(option.description == u"Driver0000" && option.attributes == 3);
  EXPECT_EQ(FileOf(option), "\\A.EFI");
  EXPECT_EQ(Order(OptionKind::kDriver), Numbers{0});
}

TEST_F(ExplorerTest, NothingIsLeftOfAnOptionThatIsDiscardedOrCannotBeListed) {
  const ProtectedVariable protection(u"BootOrder");
  const auto variables = AllVariables();
  const Step describe = Fill("Input the", TextView(u"Loader"));
  Visit({Choose("Boot Options"), Choose("Add"), kVolume, Choose("A.EFI"), describe, Choose(kDiscard),
         Choose("Boot Options"), Choose("Add"), kVolume, Choose("A.EFI"), describe, Choose(kCommit),
         Act(DISPLAY_ACTION_DISCARD, DISPLAY_STATUS_SUBMIT_FAIL), kEscape});
  EXPECT_EQ(AllVariables(), variables);
}

TEST_F(ExplorerTest, FurtherVisitsTakeNoMoreMemoryOrStrings) {
  AddThreeOptions();
  const auto visit = [this] {
    Visit({Choose("Boot From File"), kVolume, kEscape, Choose("Boot Options"), Choose("Delete"), kLeave});
    return HiiExportPackageList(nullptr)->size();
  };
  const size_t database_size = visit();
  const LeakCheck leak_check;
  EXPECT_EQ(visit(), database_size);
}

}  // namespace
}  // namespace bootvane

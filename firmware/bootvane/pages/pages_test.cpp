#include "bootvane/pages/pages_test.h"

#include "bootvane/options/enumeration.h"
#include "bootvane/pages/pages.h"
#include "lib/base/scope.h"
#include "lib/hii/forms.h"
#include "uefi/driver_model.h"
#include "uefi/legacy_boot.h"
#include "uefi/pci_io.h"

namespace bootvane {
namespace {

const std::string kKeys = Narrow(u"↑ and ↓ to change option, ENTER to select an option, ESC to exit");

TEST_F(SetupPagesTest, TheBootManagerGroupsLegacyOptionsAndBootsTheChosenOne) {
  // Once the language is on record, options without a device are left alone.
  Ignore(EnumerateBootOptions());
  Ignore(EnumerateBootOptions());
  AddOption(1, u"Disk A", LOAD_OPTION_ACTIVE, u"BBS(HD,a,0)");
  AddOption(2, u"Hidden", LOAD_OPTION_ACTIVE | LOAD_OPTION_HIDDEN);
  AddOption(3, u"Odd", LOAD_OPTION_ACTIVE, u"BBS(0xFF,o,0)");
  AddOption(4, u"Inactive", 0);
  AddOption(5, u"Card", LOAD_OPTION_ACTIVE, u"BBS(0x80,c,0)");
  AddOption(6, u"Disk B", LOAD_OPTION_ACTIVE, u"BBS(HD,b,0)");
  AddOption(7, u"Plain");
  ASSERT_TRUE(InsertIntoOrder(OptionKind::kBoot, 9, 1));
  LEGACY_BOOT_PROTOCOL service = {
      .LegacyBoot = [](auto*, const BBS_BBS_DEVICE_PATH* device, UINT32, const void*)
                        EFIAPI -> EFI_STATUS { return Note("%a", device->String), EFI_SUCCESS; },
      .GetBbsInfo = [](auto*, UINT16*, void**, UINT16*, BBS_TABLE**) EFIAPI -> EFI_STATUS { return EFI_UNSUPPORTED; }};
  Install(service);
  ASSERT_TRUE(BootManagerInstall());

  Play(ShowBootManager, {See({"Boot Manager", "Boot Option Menu", "Legacy Hard Drive", "Disk A", "Disk B",
                              "Legacy Unknown Device", "Odd", "Legacy BEV", "Card", "Plain", kKeys}),
                         kEscape});
  EXPECT_EQ(Order(), (Numbers{1, 6, 9, 2, 3, 4, 5, 7}));
  EXPECT_EQ(log, Log());
  const LeakCheck leak_check;
  Play(ShowBootManager, {Choose("Card")});
  EXPECT_EQ(log, Log{"c"});
}

class DeviceManagerTest : public SetupPagesTest {
 protected:
  DeviceManagerTest() { EXPECT_TRUE(DeviceManagerInstall()); }

  template <EFI_STRING_ID kTitle, bool kIsSetup = true>
  static constexpr auto kPage = ifr::FormSet(
      {{.Data1 = kTitle}, kTitle, msg::kBlank, kIsSetup ? EFI_HII_PLATFORM_SETUP_FORMSET_GUID : EFI_GUID{}},
      ifr::Form(1, kTitle));

  static EFI_HII_HANDLE AddPages(EFI_HANDLE driver, std::initializer_list<ByteSpan> packages) {
    return HiiInstallPackageList({}, driver, packages)->Release();
  }
};

TEST_F(DeviceManagerTest, ListsEachSetupPageOnceAndNetworkPagesByTheirDevices) {
  AddPages(nullptr, {kPage<msg::kContinue, false>, kPage<msg::kBootOptions>, kPage<999>, msg::kPackages});
  AddPages(AddDevice(u"Pci(1,0)/MAC(52540012AB56,1)/Ctrl(1)"), {kPage<msg::kVt100>, msg::kPackages});
  AddPages(AddDevice(u"Pci(1,0)/MAC(52540012AB56,1)/Ctrl(2)"), {kPage<msg::kPcAnsi>, msg::kPackages});
  AddPages(AddDevice(u"Pci(1,0)/MAC(52540012AB56,1)/Vlan(26)"), {kPage<msg::kVtUtf8>, msg::kPackages});
  EFI_PCI_IO_PROTOCOL pci = {};
  EFI_HANDLE card = Install(pci, AddDevice(u"Pci(2,0)"));
  AddPages(card, {kPage<msg::kParityOdd>, msg::kPackages});
  std::vector<ProtocolUse> ports;
  for (const TextView path : {u"Pci(2,0)/MAC(020000000001,0)", u"Pci(2,0)/MAC(020000000002,0)"}) {
    ports.push_back(
        *ProtocolUse::Open(card, pci.kGuid, gImageHandle, AddDevice(path), EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER));
  }

  const std::string end = "Press ESC to exit.";
  const size_t lists = HiiCollectHandles()->size();
  const LeakCheck leak_check;
  Play(ShowDeviceManager,
       {See({"Device Manager", "Devices List", "Boot Options", "Missing String", "Network Device List", end}),
        Choose("Boot Options"), See({"Boot Options"}), kEscape, Choose("Network"),
        See({"Network Device List", "Network Device List", "MAC:52:54:00:12:AB:56", "MAC:52:54:00:12:AB:56\\001A",
             "MAC:02:00:00:00:00:01", "MAC:02:00:00:00:00:02", end}),
        Choose("MAC:52"), Choose("PC_ANSI"), See({"PC_ANSI"}), kEscape,
        See({"Network Device MAC:52:54:00:12:AB:56", "Network Device", "VT_100", "PC_ANSI", end}), kEscape,
        Choose("MAC:02:00:00:00:00:02"), See({"Network Device MAC:02:00:00:00:00:02", "Network Device", "Odd", end}),
        kEscape, kEscape, kEscape});
  EXPECT_EQ(HiiCollectHandles()->size(), lists);
}

// A driver with one controller, whose status goes on to the next of a list with every repair.
struct Patient : EFI_DRIVER_HEALTH_PROTOCOL {
  static EFI_STATUS EFIAPI Tell(EFI_DRIVER_HEALTH_PROTOCOL* self, EFI_HANDLE controller, EFI_HANDLE child,
                                EFI_DRIVER_HEALTH_STATUS* status, EFI_DRIVER_HEALTH_HII_MESSAGE** messages,
                                EFI_HII_HANDLE* forms) {
    const auto& patient = *static_cast<Patient*>(self);
    if (patient.course.empty() || child != nullptr || (controller != nullptr && controller != patient.controller)) {
      return EFI_UNSUPPORTED;
    }
    *status = patient.course.front();
    if (forms != nullptr) *forms = patient.forms;
    const EFI_DRIVER_HEALTH_HII_MESSAGE list[] = {{patient.forms, msg::kParityOdd, 0}, {}};
    if (messages != nullptr) *messages = static_cast<EFI_DRIVER_HEALTH_HII_MESSAGE*>(PoolAllocCopy(sizeof list, list));
    return EFI_SUCCESS;
  }

  static EFI_STATUS EFIAPI Treat(EFI_DRIVER_HEALTH_PROTOCOL* self, EFI_HANDLE, EFI_HANDLE,
                                 EFI_DRIVER_HEALTH_REPAIR_NOTIFY notify) {
    auto& course = static_cast<Patient*>(self)->course;
    if (course.size() == 1) return notify(0, 0);
    course.pop_front();
    return notify(3, 4);
  }

  explicit Patient(std::deque<EFI_DRIVER_HEALTH_STATUS> statuses, EFI_HANDLE device = nullptr)
      : EFI_DRIVER_HEALTH_PROTOCOL{Tell, Treat}, course(std::move(statuses)), controller(device) {}

  std::deque<EFI_DRIVER_HEALTH_STATUS> course;
  EFI_HANDLE controller;
  EFI_HII_HANDLE forms = nullptr;
};

class DriverHealthTest : public DeviceManagerTest {
 protected:
  EFI_HANDLE Admit(Patient& patient, TextView path) {
    return Install<EFI_DRIVER_HEALTH_PROTOCOL>(patient, AddDevice(path));
  }
};

TEST_F(DriverHealthTest, RepairsWhileThatHelpsAndResetsAtTheEnd) {
  EFI_HANDLE device = AddDevice(u"Pci(9,0)");
  Patient sound({EfiDriverHealthStatusHealthy});
  Patient mute({});
  Patient hopeless({EfiDriverHealthStatusRepairRequired}, device);
  Patient curable({EfiDriverHealthStatusRepairRequired, EfiDriverHealthStatusRebootRequired}, device);
  Admit(sound, u"Ctrl(1)");
  Admit(mute, u"Ctrl(2)");
  EFI_COMPONENT_NAME_PROTOCOL names = {
      [](auto*, const CHAR8*, const CHAR16** name) EFIAPI -> EFI_STATUS { return *name = u"Curable", EFI_SUCCESS; },
      [](auto*, EFI_HANDLE, EFI_HANDLE, const CHAR8* language, const CHAR16** name) EFIAPI -> EFI_STATUS {
        return *name = u"Card", AsciiView(language) == "eng" ? EFI_SUCCESS : EFI_UNSUPPORTED;
      },
      "deueng"};
  Install(names, Admit(curable, u"Ctrl(3)"));
  Admit(hopeless, u"Ctrl(4)");
  const ScopedValue reset(gRT->ResetSystem,
                          [](EFI_RESET_TYPE type, EFI_STATUS, UINTN, auto*) EFIAPI { Note("reset %d", type); });

  const LeakCheck leak_check;
  Play(ShowDeviceManager, {Choose("  Some drivers are not healthy"),
                           See({"Driver Health", "All Driver Health Status List", "Ctrl(0x1)  Healthy.",
                                "Curable    Card  Repair Required.", "Ctrl(0x4)  Repair Required.", "Repair All",
                                "Repair the whole platform", kKeys}),
                           Choose("Ctrl(0x4)"), Choose("Repair the whole"), kEscape, kEscape});
  const std::string undefined = "Repair Progress Undefined\r\n";
  EXPECT_EQ(log, (Log{undefined, "Repair Progress =  75%\r\n", undefined, "reset 1"}));
}

TEST_F(DriverHealthTest, ShowsADriversMessageAndItsForms) {
  static constexpr auto kForms = ifr::FormSet(
      {{.Data1 = 7}, msg::kVt100, msg::kBlank, EFI_HII_DRIVER_HEALTH_FORMSET_GUID}, ifr::Form(1, msg::kVt100));
  Patient patient({EfiDriverHealthStatusConfigurationRequired}, AddDevice(u"Pci(9,0)"));
  patient.forms = AddPages(nullptr, {kForms, msg::kPackages});
  Admit(patient, u"Ctrl(1)");
  Play(ShowDeviceManager,
       {Choose("  Some"), Choose("Ctrl(0x1)    Odd"), See({"VT_100"}),
        Do([&] { patient.course = {EfiDriverHealthStatusHealthy}; }), kEscape,
        See({"Driver Health", "All Driver Health Status List", "Ctrl(0x1)  Healthy.", "Repair All",
             "  The platform is healthy", kKeys}),
        kEscape,
        See({"Device Manager", "Devices List", "Driver Health", "  The platform is healthy", "Press ESC to exit."}),
        kEscape});
}

}  // namespace
}  // namespace bootvane

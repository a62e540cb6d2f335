#include "bootvane/boot_test.h"
#include "bootvane/options/boot.h"
#include "bootvane/options/boot_paths.h"
#include "bootvane/options/enumeration.h"
#include "bootvane/options/legacy.h"
#include "bootvane/options/short_forms.h"
#include "lib/base/scope.h"
#include "uefi/block_io.h"
#include "uefi/file.h"
#include "uefi/simple_network.h"

namespace bootvane {
namespace {

using testing::ElementsAre;

class OptionsTest : public BootFlowTest {
 protected:
  void AddDisk(TextView path, bool is_removable, bool is_partition = false) {
    auto& [media, block_io] = disks_.emplace_back();
    media = {.RemovableMedia = is_removable, .LogicalPartition = is_partition};
    block_io.Media = &media;
    Install(block_io, AddDevice(path));
  }

  static void Store(UINT16 number, TextView path, ByteSpan data = {}) {
    ASSERT_TRUE(WriteLoadOption(OptionKind::kBoot, number, *MakeLoadOption(u"Stored", Path(path), data)));
    ASSERT_TRUE(InsertIntoOrder(OptionKind::kBoot, number));
  }

  EFI_LOAD_FILE_PROTOCOL loader = {};

 private:
  std::list<std::pair<EFI_BLOCK_IO_MEDIA, EFI_BLOCK_IO_PROTOCOL>> disks_;
};

TEST_F(OptionsTest, DevicesAreNamedByKindWithRemovableOnesFirst) {
  ASSERT_TRUE(BootLibRegisterStrings());
  Install(loader, AddDevice(u"Pci(5,0)/MAC(020000000001,1)"));
  AddDisk(u"Pci(1,0)/Sata(0,0,0)", false);
  AddDisk(u"Pci(1,0)/Sata(0,0,0)/HD(1,MBR,1,2,3)", false, true);
  AddDisk(u"Pci(2,0)/USB(1,0)/USB(2,0)/Unit(0)", false);
  AddDisk(u"Pci(1,1)/Ata(Primary,Master,0)", false);
  AddDisk(u"Pci(3,0)/Scsi(1,0)", false);
  AddDisk(u"Pci(4,0)", false);
  AddDisk(u"Pci(1,0)/Sata(1,0,0)", true);
  AddDisk(u"Pci(2,0)/USB(0,0)", true);
  AddDisk(u"Acpi(PNP0604,0)", true);
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL empty = {.OpenVolume = [](EFI_SIMPLE_FILE_SYSTEM_PROTOCOL*, EFI_FILE_PROTOCOL**)
                                                             EFIAPI -> EFI_STATUS { return EFI_NO_MEDIA; }};
  Install(empty, AddDevice(u"Pci(6,0)"));
  Store(0, u"Pci(6,0)");

  const auto enumerate = [] {
    Log names;
    for (const LoadOption& option : *EnumerateBootOptions()) names.push_back(Narrow(option.description));
    return names;
  };
  const Log expected = {"EFI DVD/CDROM",    "EFI USB Device",  "EFI Floppy",      "EFI Hard Drive", "EFI USB Device 1",
                        "EFI Hard Drive 1", "EFI SCSI Device", "EFI Misc Device", "EFI Network"};
  EXPECT_EQ(enumerate(), expected);
  EXPECT_EQ(enumerate(), expected);
  AddDisk(u"Pci(7,0)", false);
  EXPECT_EQ(enumerate(), expected) << "only a change of language has the work done again";
  PutVariable(u"PlatformLang", "66722D465200");
  EXPECT_THAT(enumerate(), testing::AllOf(testing::SizeIs(10), testing::Each(testing::StartsWith("fr-FR: EFI"))));
}

TEST_F(OptionsTest, OnlyWhatCanNoLongerBootIsDeletedEvenWithoutMemory) {
  AddDisk(u"Pci(1,0)", false);
  Install(loader, AddDevice(u"Pci(5,0)"));
  ASSERT_TRUE(InsertIntoOrder(OptionKind::kBoot, 0x77));
  Store(0xFFFF, u"Pci(1,0)");
  Store(1, u"HD(1,MBR,1,2,3)");
  Store(2, u"BBS(HD,disk)");
  Store(3, u"UsbClass(0xFFFF,0xFFFF,8,0xFF,0xFF)");
  Store(4, u"Pci(9,0)/\\loader.efi");
  Store(5, u"Pci(5,0)");
  Store(6, u"Pci(9,0)");
  Store(7, u"Pci(5,0)/\\loader.efi");
  Store(8, u"Pci(1,0)/FvFile(11111111-2222-3333-4444-555555555555)");
  Store(9, u"Pci(1,0)");
  PutVariable(u"Boot0009", "010000000400", EFI_GLOBAL_VARIABLE, kStoredBootVariable);

  for (size_t nth = 1;; ++nth) {
    const FailingAllocation failure(nth);
    Ignore(DeleteInvalidBootOptions());
    if (!failure.HasFailed()) break;
  }
  EXPECT_EQ(VariableAsHex(u"BootOrder"), "FFFF01000200030004000500");
  EXPECT_EQ(AllVariables().size(), 7);
}

TEST_F(OptionsTest, ACardIsStartedJustToSeeItsLink) {
  using Card = EFI_SIMPLE_NETWORK_PROTOCOL;
  EFI_SIMPLE_NETWORK_MODE mode = {.MediaPresentSupported = true};
  Card card = {.Start = [](Card*) EFIAPI -> EFI_STATUS { return Note("start"), EFI_SUCCESS; },
               .Stop = [](Card*) EFIAPI -> EFI_STATUS { return Note("stop"), EFI_SUCCESS; },
               .Initialize = [](Card* self, UINTN, UINTN)
                                 EFIAPI -> EFI_STATUS { return self->Mode->MediaPresent = true, EFI_SUCCESS; },
               .Shutdown = [](Card*) EFIAPI -> EFI_STATUS { return Note("shut down"), EFI_SUCCESS; },
               .Mode = &mode};
  const DevicePath path = Path(u"Pci(5,0)/Vlan(1)");
  Install(loader, AddDevice(u"Pci(5,0)/Vlan(1)"));
  EXPECT_FALSE(*BootPathIsValid(path, Media::kNeeded));
  Install(card, AddDevice(u"Pci(5,0)"));
  EXPECT_TRUE(*BootPathIsValid(path, Media::kNeeded));
  EXPECT_THAT(log, ElementsAre("start", "shut down", "stop"));
}

TEST_F(OptionsTest, AnActiveDriverOptionThatAsksForAReconnectionGetsOneEvenIfItCannotLoad) {
  AddDevice(u"Pci(1,0)");
  const ScopedValue disconnect(gBS->DisconnectController, [](EFI_HANDLE, EFI_HANDLE, EFI_HANDLE) EFIAPI -> EFI_STATUS {
    Note("disconnect");
    return EFI_SUCCESS;
  });
  const auto reconnects = [](UINT32 attributes) {
    LOAD_OPTION_RECORD option = {*MakeLoadOption(u"Missing", Path(u"Pci(9,0)/\\driver.efi"))};
    option.attributes = attributes;
    log.clear();
    StartDriverOptions({&option, 1});
    return !log.empty();
  };
  EXPECT_FALSE(reconnects(LOAD_OPTION_ACTIVE));
  EXPECT_FALSE(reconnects(LOAD_OPTION_FORCE_RECONNECT));
  EXPECT_TRUE(reconnects(LOAD_OPTION_ACTIVE | LOAD_OPTION_FORCE_RECONNECT));
}

TEST_F(OptionsTest, ADriverOptionWhoseImageHasNoRecordIsUnloadedAgain) {
  static EFI_HANDLE loaded;
  loaded = AddDevice(u"Pci(7,0)");
  const ScopedValue load(gBS->LoadImage,
                         [](BOOLEAN, EFI_HANDLE, const EFI_DEVICE_PATH_PROTOCOL*, const void*, UINTN, EFI_HANDLE* image)
                             EFIAPI -> EFI_STATUS { return *image = loaded, EFI_SUCCESS; });
  const ScopedValue unload(gBS->UnloadImage, [](EFI_HANDLE image) EFIAPI -> EFI_STATUS {
    Note(image == loaded ? "unloaded" : "unloaded another");
    return EFI_SUCCESS;
  });
  LOAD_OPTION_RECORD option = {*MakeLoadOption(u"Plain", Path(u"Pci(7,0)/\\driver.efi"))};
  option.attributes = LOAD_OPTION_ACTIVE;
  StartDriverOptions({&option, 1});
  EXPECT_THAT(log, ElementsAre("unloaded"));
}

TEST_F(OptionsTest, TheCacheKeepsTheTwelveLatestPartitions) {
  const auto expand = [](UINT32 disk) {
    return ExpandHardDriveShortForm(Path(*Format(u"HD(1,MBR,%d,0,0)/\\a", disk)));
  };
  for (UINT32 disk = 1; disk <= 13; ++disk) {
    const String device = *Format(u"Pci(%d,0)/HD(1,MBR,%d,8,8)", disk, disk);
    AddDisk(device, false, true);
    EXPECT_EQ(*expand(disk), Path(*Format(u"%s/\\a", device)));
  }
  EXPECT_TRUE(expand(5));
  EXPECT_EQ(expand(14).Status(), EFI_NOT_FOUND);
  const Bytes cache = *ReadVariable(kPartitionCache, HDDP_VARIABLE_GUID);
  std::vector<int> disks;
  for (const DeviceNodes instance : DevicePathView::Parse(cache)->Instances()) {
    disks.push_back(instance.First().As<PCI_DEVICE_PATH>()->Device);
  }
  EXPECT_THAT(disks, ElementsAre(5, 13, 12, 11, 10, 9, 8, 7, 6, 4, 3, 2));
}

TEST_F(OptionsTest, AUsbShortFormLoadsFromTheDeviceThatFits) {
  using Usb = EFI_USB_IO_PROTOCOL;
  Usb usb = {.UsbGetDeviceDescriptor = [](Usb*, EFI_USB_DEVICE_DESCRIPTOR* device) EFIAPI -> EFI_STATUS {
               return *device = {.IdVendor = 1, .IdProduct = 2, .StrSerialNumber = 3}, EFI_SUCCESS;
             },
             .UsbGetInterfaceDescriptor = [](Usb*, EFI_USB_INTERFACE_DESCRIPTOR* interface) EFIAPI -> EFI_STATUS {
               return *interface = {.InterfaceNumber = 4, .InterfaceClass = 8}, EFI_SUCCESS;
             },
             .UsbGetStringDescriptor = [](Usb*, UINT16 language, UINT8, CHAR16** text) EFIAPI -> EFI_STATUS {
               return *text = *String::Copy(language == 2 ? u"ABCD" : u"X")->Release(), EFI_SUCCESS;
             },
             .UsbGetSupportedLanguages = [](Usb*, UINT16** languages, UINT16* size) EFIAPI -> EFI_STATUS {
               static UINT16 supported[] = {1, 2};
               return *languages = supported, *size = sizeof supported, EFI_SUCCESS;
             }};
  Install(usb, AddDevice(u"Pci(2,0)/USB(1,0)"));
  const ScopedValue load(gBS->LoadImage,
                         [](BOOLEAN, EFI_HANDLE, const EFI_DEVICE_PATH_PROTOCOL* path, const void*, UINTN, EFI_HANDLE*)
                             EFIAPI -> EFI_STATUS {
                               return *DevicePathView::Of(path) == Path(u"Pci(2,0)/USB(1,0)/\\a") ? EFI_SUCCESS
                                                                                                  : EFI_NOT_FOUND;
                             });

  const std::pair<TextView, bool> cases[] = {
      {u"UsbClass(0xFFFF,0xFFFF,8,0xFF,0xFF)/\\a", true},
      {u"Pci(2,0)/UsbClass(1,2,8,0,0)/\\a", true},
      {u"Pci(3,0)/UsbClass(1,2,8,0,0)/\\a", false},
      {u"UsbClass(1,3,8,0,0)/\\a", false},
      {u"UsbClass(1,2,3,0,0)/\\a", false},
      {u"UsbClass(1,2,8,0,0)", false},
      {u"UsbWwid(1,2,4,\"CD\")/\\a", true},
      {u"UsbWwid(1,2,4,\"0ABCD\")/\\a", false},
      {u"UsbWwid(1,2,5,\"ABCD\")/\\a", false},
      {u"Msg(16,0400)/\\a", false},
  };
  for (const auto& [path, loads] : cases) EXPECT_EQ(ExpandUsbShortForm(Path(path)).Ok(), loads) << Narrow(path);
}

TEST_F(OptionsTest, ALegacyBootOrdersTheDevicesAndLeavesNoBootCurrent) {
  static std::vector<BBS_TABLE> table;
  table = {{.DeviceType = BBS_TYPE_FLOPPY},
           {.DeviceType = BBS_TYPE_HARDDRIVE},
           {.DeviceType = BBS_TYPE_HARDDRIVE},
           {.DeviceType = BBS_TYPE_HARDDRIVE},
           {.BootPriority = BBS_IGNORE_ENTRY}};
  Store(1, u"BBS(Floppy,a)", BytesOf(LEGACY_BOOT_OPTION_BBS_DATA{table[0], 0}));
  Store(2, u"BBS(HD,b)", BytesOf(LEGACY_BOOT_OPTION_BBS_DATA{table[2], 2}));
  // The floppy drive; disks 1, 3 (disabled), 2 and one beyond the table; a record that is cut short.
  PutVariable(kLegacyDevOrder,
              "0104000000"
              "020a00010003ff02006300"
              "03ffff",
              LEGACY_DEV_ORDER_VENDOR_GUID);
  LOAD_OPTION_RECORD option = *LoadOptionFromVariable(OptionKind::kBoot, 2);
  EXPECT_EQ(BootLoadOption(option).status, EFI_UNSUPPORTED);

  LEGACY_BOOT_PROTOCOL service = {
      .LegacyBoot = [](LEGACY_BOOT_PROTOCOL*, const BBS_BBS_DEVICE_PATH* device, UINT32 size, const void*)
                        EFIAPI -> EFI_STATUS {
        Note("type %d, %d bytes, current %a", +device->DeviceType, size, VariableAsHex(u"BootCurrent").c_str());
        for (const BBS_TABLE& entry : table) Note("%x", +entry.BootPriority);
        return EFI_DEVICE_ERROR;
      },
      .GetBbsInfo = [](LEGACY_BOOT_PROTOCOL*, UINT16*, void**, UINT16* count, BBS_TABLE** entries)
                        EFIAPI -> EFI_STATUS {
        return *count = static_cast<UINT16>(table.size()), *entries = table.data(), EFI_SUCCESS;
      }};
  Install(service);
  const LeakCheck leak_check;
  EXPECT_EQ(BootLoadOption(option).status, EFI_DEVICE_ERROR);
  EXPECT_THAT(log, ElementsAre("type 2, 71 bytes, current 0200", "2", "1", "0", "FFFE", "FFFF"));
  EXPECT_EQ(VariableAsHex(u"BootCurrent"), "missing");
}

TEST(Legacy, ADeviceIsDescribedByItsTypeAndPlace) {
  const auto describe = [](UINT16 type, size_t index) {
    return Narrow(*LegacyDeviceDescription({.DeviceType = type}, index));
  };
  EXPECT_EQ(describe(BBS_TYPE_FLOPPY, 0), "Floppy");
  EXPECT_EQ(describe(BBS_TYPE_CDROM, 4), "Secondary Slave CDROM");
  EXPECT_EQ(describe(BBS_TYPE_HARDDRIVE, 16), "Harddisk 11");
  EXPECT_EQ(describe(BBS_TYPE_BEV, 5), "BEVe");
  EXPECT_EQ(describe(7, 17), "Unknown");
}

}  // namespace
}  // namespace bootvane

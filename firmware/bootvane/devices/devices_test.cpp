#include <cstring>

#include "bootvane/boot_test.h"
#include "bootvane/devices/connect.h"
#include "bootvane/devices/console_mode.h"
#include "bootvane/devices/consoles.h"
#include "bootvane/settings.h"
#include "lib/base/scope.h"
#include "lib/load_option/numbered_variable.h"
#include "lib/services/event.h"
#include "uefi/pci_io.h"

namespace bootvane {
namespace {

using testing::ElementsAre;

TEST_F(BootFlowTest, ConsoleVariablesAreEditedByPrefix) {
  const auto paths = [] { return *ReadPathVariable(u"ConOutDev", EFI_GLOBAL_VARIABLE); };
  for (const TextView path : {u"Pci(1,0)/Pci(2,0)", u"Pci(3,0)", u"Pci(1,0)/Pci(2,0)"}) {
    EXPECT_TRUE(UpdateConsoleVariable(u"ConOutDev", Path(path), std::nullopt));
  }
  EXPECT_EQ(paths(), Path(u"Pci(1,0)/Pci(2,0),Pci(3,0)"));
  EXPECT_EQ(ReadVariableWithAttributes(u"ConOutDev", EFI_GLOBAL_VARIABLE)->attributes, kVolatileRuntimeVariable);
  EXPECT_TRUE(UpdateConsoleVariable(u"ConOutDev", Path(u"Pci(1,0)"), Path(u"Pci(3,0)/Pci(4,0)")));
  EXPECT_EQ(paths(), Path(u"Pci(1,0)"));
  for (int time = 0; time < 2; ++time)
    EXPECT_TRUE(UpdateConsoleVariable(u"ConOutDev", std::nullopt, Path(u"Pci(1,0)")));
  EXPECT_EQ(VariableAsHex(u"ConOutDev"), "missing");
}

TEST_F(BootFlowTest, APathThatIsStuckDispatchesDriversAtTheLowestPriorityOnly) {
  AddDevice(u"Pci(1,0)");
  static std::function<void()> waiting_driver;
  waiting_driver = [this] { AddDevice(u"Pci(1,0)/Pci(2,0)"); };
  const ScopedValue dispatch(gDS->Dispatch, []() EFIAPI -> EFI_STATUS {
    return waiting_driver ? (std::exchange(waiting_driver, nullptr)(), EFI_SUCCESS) : EFI_NOT_FOUND;
  });
  {
    const RaisedTpl raised(TPL_CALLBACK);
    EXPECT_EQ(ConnectPathInstances(Path(u"Pci(1,0)/Pci(2,0)")).Status(), EFI_NOT_FOUND);
  }
  EXPECT_TRUE(ConnectPathInstances(Path(u"Pci(9,0),Pci(1,0)/Pci(2,0)")));
  EXPECT_FALSE(ConnectPathInstances(Path(u"Pci(1,0),Pci(1,0)/Pci(3,0)")));
}

TEST_F(BootFlowTest, OnlyUsbHostsOfTheKindAreAskedForAShortForm) {
  EFI_PCI_IO_PROTOCOL ehci = {.Pci = {.Read = [](EFI_PCI_IO_PROTOCOL*, EFI_PCI_IO_PROTOCOL_WIDTH, UINT32 offset,
                                                 UINTN count, void* buffer) EFIAPI -> EFI_STATUS {
                                std::memcpy(buffer, FromHex("00000000000000000020030c").data() + offset, count);
                                return EFI_SUCCESS;
                              }}};
  Install(ehci);
  const ScopedValue connect(gBS->ConnectController,
                            [](EFI_HANDLE, const EFI_HANDLE*, const EFI_DEVICE_PATH_PROTOCOL*, BOOLEAN)
                                EFIAPI -> EFI_STATUS { return EFI_SUCCESS; });
  const DevicePath keyboards = Path(u"UsbClass(0xFFFF,0xFFFF,3,1,1)");
  EXPECT_TRUE(ConnectUsbShortForm(UsbHost::kAny, keyboards));
  EXPECT_TRUE(ConnectUsbShortForm(UsbHost::kEhci, keyboards));
  EXPECT_EQ(ConnectUsbShortForm(UsbHost::kUhci, keyboards).Status(), EFI_NOT_FOUND);
  EXPECT_EQ(ConnectUsbShortForm(UsbHost{0x30}, keyboards).Status(), EFI_INVALID_PARAMETER);
}

TEST_F(BootFlowTest, TheFirstWorkingConsoleIsBoundWithItsOwnHandle) {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL first = *gST->ConOut;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL second = first;
  EFI_HANDLE first_handle = Install(first, AddDevice(u"Pci(1,0)"));
  Install(second, AddDevice(u"Pci(2,0)"));
  first.Mode->Mode = -1;
  ASSERT_TRUE(StoreBootVariable(u"ConOut", Path(u"Pci(9,0),Pci(1,0),Pci(2,0)").bytes()));
  EXPECT_TRUE(StartBoardConsoles());
  EXPECT_EQ(gST->ConOut, &first);
  EXPECT_EQ(gST->ConsoleOutHandle, first_handle);
  EXPECT_EQ(first.Mode->Mode, 0);
  EXPECT_NE(gST->StdErr, nullptr);
}

TEST_F(BootFlowTest, ANewGraphicsModeReconnectsAndRebindsTheConsoles) {
  EXPECT_EQ(SwitchConsoleMode(ConsoleUse::kSetup).Status(), EFI_UNSUPPORTED);
  using Graphics = EFI_GRAPHICS_OUTPUT_PROTOCOL;
  using Mode = EFI_GRAPHICS_OUTPUT_MODE_INFORMATION;
  static constexpr Mode kModes[] = {{.HorizontalResolution = 1024, .VerticalResolution = 768},
                                    {.HorizontalResolution = 800, .VerticalResolution = 600}};
  AddGraphics();
  graphics_mode.MaxMode = std::size(kModes);
  graphics.QueryMode = [](Graphics*, UINT32 mode, UINTN*, Mode** info)
                           EFIAPI -> EFI_STATUS { return *info = Make<Mode>(kModes[mode])->Release(), EFI_SUCCESS; };
  graphics.SetMode = [](Graphics*, UINT32 mode) EFIAPI -> EFI_STATUS { return resolution = kModes[mode], EFI_SUCCESS; };
  resolution = kModes[0];
  gST->ConOut->Mode->Mode = 1;
  RecordConsoleModes();

  // The text console comes back as another interface.
  static EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL restarted;
  restarted = *gST->ConOut;
  const ScopedValue connect(gBS->ConnectController,
                            [](EFI_HANDLE console, const EFI_HANDLE*, const EFI_DEVICE_PATH_PROTOCOL*, BOOLEAN)
                                EFIAPI -> EFI_STATUS {
                                  if (gST->ConOut == &restarted) return EFI_SUCCESS;
                                  Note("reconnected");
                                  gBS->UninstallProtocolInterface(console, &restarted.kGuid, gST->ConOut);
                                  return Install(restarted, console), EFI_SUCCESS;
                                });
  EXPECT_TRUE(SwitchConsoleMode(ConsoleUse::kSetup));
  EXPECT_EQ(gST->ConOut, &restarted);
  EXPECT_EQ(PcdBootHorizontalPixels, 800);
  EXPECT_TRUE(SwitchConsoleMode(ConsoleUse::kSetup));
  EXPECT_EQ(gST->ConOut->Mode->Mode, 0);
  EXPECT_THAT(log, ElementsAre("reconnected"));
  EXPECT_TRUE(SwitchConsoleMode(ConsoleUse::kBoot));
  EXPECT_EQ(resolution.HorizontalResolution, 1024);
  EXPECT_EQ(PcdBootTextColumns, 100);
}

}  // namespace
}  // namespace bootvane

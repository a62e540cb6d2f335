#include "treeplant/loading/load_file.h"

#include <gtest/gtest.h>

#include <list>

#include "lib/base/format.h"
#include "lib/base/scope.h"
#include "lib/device_path/text.h"
#include "lib/services/platform.h"
#include "lib/services/protocol.h"
#include "uefi/block_io.h"
#include "uefi/file.h"
#include "uefi/pxe_base_code.h"
#include "uefi/usb_io.h"

namespace treeplant {
namespace {

constexpr AsciiView kContents = "the file";

class LoadFile : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(DxeServicesTableConstructor()); }

  // A device that hands out kContents by PXE, once its base code has been stopped.
  void AddPxeDevice(TextView path, const EFI_GUID& kind) {
    static bool is_running;
    static EFI_PXE_BASE_CODE_PROTOCOL base_code = {.Stop = [](EFI_PXE_BASE_CODE_PROTOCOL*) EFIAPI -> EFI_STATUS {
      is_running = false;
      return EFI_SUCCESS;
    }};
    static EFI_LOAD_FILE_PROTOCOL loader = {[](EFI_LOAD_FILE_PROTOCOL*, const EFI_DEVICE_PATH_PROTOCOL*, BOOLEAN,
                                               UINTN* size, void* buffer) EFIAPI -> EFI_STATUS {
      if (is_running) return EFI_ALREADY_STARTED;
      if (std::exchange(*size, kContents.size()) < kContents.size()) return EFI_BUFFER_TOO_SMALL;
      kContents.copy(static_cast<char*>(buffer), kContents.size());
      return EFI_SUCCESS;
    }};
    is_running = true;
    paths_.push_back(*DevPathParseText(path));
    installed_.push_back(*InstalledProtocol::Install(nullptr, EFI_DEVICE_PATH_PROTOCOL_GUID, paths_.back().raw()));
    EFI_HANDLE handle = installed_.back().Handle();
    installed_.push_back(*InstallProtocol(handle, base_code));
    installed_.push_back(*InstallProtocol(handle, loader));
    installed_.push_back(*InstalledProtocol::Install(handle, kind, &loader));
  }

  static EFI_STATUS Load(TextView path) {
    const Result<Bytes> file = BdsLoadWholeFile(*DevPathParseText(path));
    EXPECT_TRUE(!file || BytesEqual(*file, BytesOf(kContents)));
    return file.Status();
  }

  static EFI_STATUS LoadRange(UINT64 start, INT64 size) {
    return Load(*Format(u"MemoryMapped(4,0x%lx,0x%lx)", start, start + size));
  }

 private:
  std::list<DevicePath> paths_;
  std::list<InstalledProtocol> installed_;
};

TEST_F(LoadFile, CopiesARangeOfMemoryWithoutItsEnd) {
  const Pages page = *Pages::Allocate(EfiBootServicesData, kContents.size());
  kContents.copy(reinterpret_cast<char*>(page.Address()), kContents.size());
  EXPECT_EQ(LoadRange(page.Address(), kContents.size()), EFI_SUCCESS);
  EXPECT_EQ(LoadRange(page.Address(), 0), EFI_INVALID_PARAMETER);
  EXPECT_EQ(LoadRange(page.Address(), -1), EFI_INVALID_PARAMETER);
  EXPECT_EQ(LoadRange(page.Address(), UINT32_MAX), EFI_NOT_FOUND);
}

TEST_F(LoadFile, ReadsOutsideTheMemoryMapOnlyWhatTheAddressSpaceHas) {
  static const auto kFlash = reinterpret_cast<uintptr_t>(kContents.data());
  EXPECT_EQ(LoadRange(kFlash, kContents.size()), EFI_NOT_FOUND);

  const ScopeGuard restore([served = gDS->GetMemorySpaceDescriptor] { gDS->GetMemorySpaceDescriptor = served; });
  gDS->GetMemorySpaceDescriptor = [](EFI_PHYSICAL_ADDRESS address, EFI_GCD_MEMORY_SPACE_DESCRIPTOR* space)
                                      EFIAPI -> EFI_STATUS {
    const bool is_flash = address - kFlash < kContents.size();
    *space = {.BaseAddress = address,
              .Length = 1,
              .GcdMemoryType = is_flash ? EfiGcdMemoryTypeMemoryMappedIo : EfiGcdMemoryTypeNonExistent};
    return EFI_SUCCESS;
  };
  EXPECT_EQ(LoadRange(kFlash, kContents.size()), EFI_SUCCESS);
  EXPECT_EQ(LoadRange(kFlash, kContents.size() + 1), EFI_NOT_FOUND);
}

TEST_F(LoadFile, FindsDevicesByTheirFullOrShortPaths) {
  AddPxeDevice(u"PciRoot(7)/Pci(1,0)/UsbClass(0x1234,0x5678,2,6,0)", EFI_USB_IO_PROTOCOL_GUID);
  AddPxeDevice(u"PciRoot(7)/Pci(2,0)/UsbWwid(1,2,0,\"serial\")", EFI_USB_IO_PROTOCOL_GUID);
  AddPxeDevice(u"PciRoot(7)/Pci(3,0)/HD(1,MBR,0xAB,0,9)", EFI_DISK_IO_PROTOCOL_GUID);
  const struct {
    TextView path;
    EFI_STATUS status;
  } kCases[] = {
      {u"PciRoot(7)/Pci(1,0)/UsbClass(0x1234,0x5678,2,6,0)", EFI_SUCCESS},
      {u"UsbClass(0xFFFF,0x5678,0xFF,0xFF,0xFF)", EFI_SUCCESS},
      {u"UsbClass(0xFFFF,0x5679,0xFF,0xFF,0xFF)", EFI_NOT_FOUND},
      {u"UsbWwid(1,2,5,\"serial\")", EFI_SUCCESS},
      {u"UsbWwid(1,2,0,\"serial2\")", EFI_NOT_FOUND},
      {u"HD(1,MBR,0xAB,77,77)", EFI_SUCCESS},
      {u"HD(2,MBR,0xAB,0,9)", EFI_NOT_FOUND},
      {u"HD(1,MBR,0xAB,0,9)/HD(2,MBR,0xCD,0,9)", EFI_NOT_FOUND},
      {u"HD(1,MBR,0xAB,0,9)/a.dtb", EFI_UNSUPPORTED},
      {u"PciRoot(8)/a.dtb", EFI_NOT_FOUND},
  };
  for (const auto& [path, status] : kCases) EXPECT_EQ(Load(path), status) << std::string(path.begin(), path.end());
}

TEST_F(LoadFile, ConnectsEverythingBeforeItGivesUpOnAPartition) {
  // The disk turns up only when everything is connected.
  static decltype(this) late_disk;
  static decltype(gBS->ConnectController) served;
  late_disk = this;
  served = gBS->ConnectController;
  const ScopeGuard restore([] { gBS->ConnectController = served; });
  gBS->ConnectController = [](EFI_HANDLE controller, const EFI_HANDLE* drivers,
                              const EFI_DEVICE_PATH_PROTOCOL* remaining, BOOLEAN recursive) EFIAPI {
    if (recursive && late_disk != nullptr) {
      std::exchange(late_disk, nullptr)
          ->AddPxeDevice(u"PciRoot(7)/Pci(4,0)/HD(3,MBR,0xEF,0,9)", EFI_DISK_IO_PROTOCOL_GUID);
    }
    return served(controller, drivers, remaining, recursive);
  };
  EXPECT_EQ(Load(u"HD(3,MBR,0xEF,0,9)"), EFI_SUCCESS);
  EXPECT_EQ(late_disk, nullptr);
}

}  // namespace
}  // namespace treeplant

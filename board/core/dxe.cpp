/*
 * Publishes the DXE services table and a minimal HOB list as configuration tables, and runs the
 * drivers found in firmware volumes. StartDxe resets the dispatch state and installs the tables.
 * DispatchDrivers, which is also the table's Dispatch member, then searches the volumes in rounds
 * until one finds nothing new.
 */
#include "board/core/dxe.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "board/core/decline.h"
#include "board/core/firmware_volume.h"
#include "board/core/handles.h"
#include "board/core/hex.h"
#include "board/core/images.h"
#include "board/core/pages.h"
#include "board/core/report.h"
#include "board/core/tables.h"
#include "lib/base/tables.h"
#include "uefi/dxe_services.h"
#include "uefi/hob.h"

namespace board {
namespace {

struct DxeTables {
  EFI_DXE_SERVICES services{};
  EFI_HOB_HANDOFF_INFO_TABLE handoff{};
  // A reader steps through the HOBs by the length in each header, so this must directly follow
  // `handoff`, with no member between them.
  EFI_HOB_GENERIC_HEADER end_of_hobs{EFI_HOB_TYPE_END_OF_HOB_LIST, sizeof(EFI_HOB_GENERIC_HEADER), 0};
};

// The volume is part of the identity: files of one name in two volumes count as two drivers.
struct DriverFile {
  EFI_HANDLE volume;
  EFI_GUID name;

  bool operator==(const DriverFile&) const = default;
};

std::vector<DriverFile> gDispatched;
bool gDispatching = false;

std::vector<DriverFile> FindNewDrivers() {
  std::vector<DriverFile> found;
  for (const auto& [serial, interface] : InterfacesOf(EFI_FIRMWARE_VOLUME2_PROTOCOL_GUID)) {
    auto* volume = static_cast<EFI_FIRMWARE_VOLUME2_PROTOCOL*>(interface->pointer);
    if (volume == nullptr || volume->GetNextFile == nullptr) continue;
    // GetNextFile keeps its place in the key, and a zeroed key starts at the first file, so each
    // volume needs a fresh one.
    std::vector<uint8_t> key(volume->KeySize);
    DriverFile driver{interface->handle, {}};
    EFI_FV_FILETYPE type = EFI_FV_FILETYPE_DRIVER;
    EFI_FV_FILE_ATTRIBUTES attributes = 0;
    UINTN size = 0;
    while (volume->GetNextFile(volume, key.data(), &type, &driver.name, &attributes, &size) == EFI_SUCCESS) {
      if (std::ranges::count(gDispatched, driver) == 0) found.push_back(driver);
    }
  }
  return found;
}

// A driver that fails has said so itself, or only found that it isn't needed.
void StartDriver(const DriverFile& driver) {
  const Result<EFI_HANDLE> image = LoadFromVolume(driver.volume, driver.name);
  if (!image)
    return WriteDebugLog("board: a driver in the firmware volume does not load: " + Hex(image.Status()) + "\n");
  gBS->StartImage(*image, nullptr, nullptr);
}

// The board's address spaces are fixed, and its volumes hold no driver that waits to be scheduled or trusted.
void FillServices(EFI_DXE_SERVICES& services) {
  services.Hdr = {DXE_SERVICES_SIGNATURE, DXE_SERVICES_REVISION, sizeof(services), 0, 0};
  services.Dispatch = DispatchDrivers;
  Decline<EFI_NOT_FOUND>(services.Schedule, services.Trust);
  Decline(services.AddMemorySpace, services.AllocateMemorySpace, services.FreeMemorySpace, services.RemoveMemorySpace,
          services.GetMemorySpaceDescriptor, services.SetMemorySpaceAttributes, services.GetMemorySpaceMap,
          services.SetMemorySpaceCapabilities, services.AddIoSpace, services.AllocateIoSpace, services.FreeIoSpace,
          services.RemoveIoSpace, services.GetIoSpaceDescriptor, services.GetIoSpaceMap,
          services.ProcessFirmwareVolume);
  // The checksum covers the function pointers too, so this has to come after the last slot is
  // filled.
  SealTable(services.Hdr);
}

}  // namespace

void StartDxe() {
  // These globals outlive a reset, but the handles in gDispatched do not. A reset from within a
  // driver would also leave gDispatching true, and every later dispatch would answer
  // EFI_ALREADY_STARTED.
  gDispatched.clear();
  gDispatching = false;

  auto* tables = new (TakePages(EfiBootServicesData, sizeof(DxeTables)).data()) DxeTables;
  FillServices(tables->services);
  tables->handoff = {.Header = {EFI_HOB_TYPE_HANDOFF, sizeof(tables->handoff), 0},
                     .Version = EFI_HOB_HANDOFF_TABLE_VERSION,
                     .BootMode = BOOT_WITH_FULL_CONFIGURATION,
                     .EfiMemoryTop = kRamBase + kRamSize,
                     .EfiMemoryBottom = kRamBase,
                     .EfiFreeMemoryTop = reinterpret_cast<EFI_PHYSICAL_ADDRESS>(tables),
                     .EfiFreeMemoryBottom = kRamBase,
                     .EfiEndOfHobList = reinterpret_cast<EFI_PHYSICAL_ADDRESS>(&tables->end_of_hobs)};
  gBS->InstallConfigurationTable(&DXE_SERVICES_TABLE_GUID, &tables->services);
  gBS->InstallConfigurationTable(&HOB_LIST_GUID, &tables->handoff);
}

EFI_STATUS EFIAPI DispatchDrivers() {
  // A driver that calls Dispatch from its entry point is turned away here; the outer loop picks up
  // whatever volume it has added.
  if (std::exchange(gDispatching, true)) return EFI_ALREADY_STARTED;
  const size_t before = gDispatched.size();
  // A driver may bring another volume.
  for (std::vector<DriverFile> drivers; !(drivers = FindNewDrivers()).empty();) {
    // Recorded before they start, so a driver that fails is not found again and the loop can end.
    // If 2 drivers run and one brings a volume with a third, the rounds find 2, 1 and 0.
    gDispatched.insert(gDispatched.end(), drivers.begin(), drivers.end());
    std::ranges::for_each(drivers, StartDriver);
  }
  gDispatching = false;
  // Attempts count, even those that failed to load.
  return gDispatched.size() > before ? EFI_SUCCESS : EFI_NOT_FOUND;
}

}  // namespace board

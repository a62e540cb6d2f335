/*
 * Dispatches the drivers, then either enters the boot manager through its protocol or connects the
 * devices and starts one application.
 */
#include "board/core/boot.h"

#include "board/core/dxe.h"
#include "board/core/handles.h"
#include "board/core/hex.h"
#include "board/core/machine.h"
#include "lib/base/tables.h"
#include "uefi/architectural.h"
#include "uefi/loaded_image.h"

namespace board {
namespace {

void ConnectAllDevices() {
  std::vector<EFI_HANDLE> handles;
  // The tokens are copied first, since connecting may create or remove handles during the loop.
  // Statuses are ignored: a handle that no driver wants is no failure.
  for (const auto& [serial, handle] : HandlesInOrder()) handles.push_back(handle->token);
  for (EFI_HANDLE handle : handles) gBS->ConnectController(handle, nullptr, nullptr, true);
}

}  // namespace

void BootThroughManager() {
  DispatchDrivers();
  EFI_BDS_ARCH_PROTOCOL* manager = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&EFI_BDS_ARCH_PROTOCOL_GUID, nullptr, reinterpret_cast<void**>(&manager)))) {
    RefuseInput("the firmware volume holds no boot manager");
  }
  manager->Entry(manager);
  Crash("the boot manager has returned");
}

int BootApplication(const FirmwareVolume& volume, const EFI_GUID& guid, std::u16string load_options) {
  DispatchDrivers();
  ConnectAllDevices();
  const Result<EFI_HANDLE> image = LoadFromVolume(volume.handle(), guid);
  if (!image) RefuseInput("the application does not load: status " + Hex(image.Status()));
  if (!load_options.empty()) {
    auto* loaded = ProtocolOn<EFI_LOADED_IMAGE_PROTOCOL>(*image);
    // The image gets a pointer into the parameter itself, which lives until StartImage returns.
    // The size is in bytes and counts the terminator: two characters make 6.
    loaded->LoadOptions = load_options.data();
    loaded->LoadOptionsSize = static_cast<UINT32>((load_options.size() + 1) * sizeof(CHAR16));
  }
  return static_cast<uint8_t>(gBS->StartImage(*image, nullptr, nullptr));
}

}  // namespace board

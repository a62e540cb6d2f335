// Starts LifecycleDriver.efi from its own volume in each of that driver's moods, and unloads it again.
#include "lib/device_path/device_path.h"
#include "lib/services/console.h"
#include "lib/services/file.h"
#include "lib/services/image.h"
#include "lib/services/protocol.h"
#include "uefi/loaded_image.h"

namespace {

Result<void> Cycle(EFI_HANDLE volume, TextView mood) {
  const DevicePath path = TRY(DevPathForFile(volume, u"\\LifecycleDriver.efi"));
  EFI_HANDLE driver = nullptr;
  TRY(gBS->LoadImage(false, gImageHandle, path.raw(), nullptr, 0, &driver));
  String options = TRY(String::Copy(mood));
  auto* loaded = TRY(HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(driver));
  loaded->LoadOptions = options.data();
  loaded->LoadOptionsSize = BytesOf(options).size();

  EFI_STATUS status = gBS->StartImage(driver, nullptr, nullptr);
  ConsolePrint(u"%s started: %r\n", mood, status);
  if (EFI_ERROR(status)) return {};
  do {
    status = gBS->UnloadImage(driver);
    ConsolePrint(u"%s unloaded: %r\n", mood, status);
  } while (status == EFI_ACCESS_DENIED);
  return status;
}

Result<void> Run() {
  const Vector<EFI_HANDLE> volumes = TRY(HandlesWith(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID));
  if (volumes.empty()) return Error(EFI_NOT_FOUND);
  for (const TextView mood : {u"plain", u"stubborn", u"fail"}) TRY(Cycle(volumes.front(), mood));
  return {};
}

}  // namespace

constinit const ImageDefinition gImage = {.is_application = true, .entry = Run};

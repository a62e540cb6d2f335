#include "lib/services/loaded_image.h"

#include "lib/base/tables.h"
#include "lib/services/protocol.h"

Result<LoadedImage> LoadedImage::Load(bool boot_policy, EFI_HANDLE parent, DevicePathView path, ByteSpan source) {
  EFI_HANDLE handle = nullptr;
  const EFI_STATUS status = gBS->LoadImage(boot_policy, parent, path.raw(), source.data(), source.size(), &handle);
  LoadedImage image(handle);
  TRY(status);
  return image;
}

LoadedImage::~LoadedImage() {
  if (handle_ != nullptr) gBS->UnloadImage(handle_);
}

Result<EFI_LOADED_IMAGE_PROTOCOL*> LoadedImage::Record() const {
  return HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(handle_);
}

// An image that has been loaded and not yet started. Its owner unloads it, unless it was started or handed on.
#pragma once

#include <utility>

#include "lib/base/bytes.h"
#include "lib/base/result.h"
#include "lib/device_path/device_path.h"
#include "uefi/loaded_image.h"

class LoadedImage {
 public:
  // Loads the image at `path`, or the one in `source` that `path` names. An image that the firmware refuses to run
  // but loads all the same, as it does on EFI_SECURITY_VIOLATION, is unloaded again and the refusal returned.
  static Result<LoadedImage> Load(bool boot_policy, EFI_HANDLE parent, DevicePathView path, ByteSpan source = {});

  constexpr LoadedImage() = default;
  LoadedImage(LoadedImage&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  LoadedImage& operator=(LoadedImage&& other) noexcept {
    LoadedImage taken(std::move(other));
    std::swap(handle_, taken.handle_);
    return *this;
  }
  ~LoadedImage();

  EFI_HANDLE Handle() const { return handle_; }
  Result<EFI_LOADED_IMAGE_PROTOCOL*> Record() const;

  // For a start or an exit, after which the firmware decides whether the image stays.
  EFI_HANDLE Release() { return std::exchange(handle_, nullptr); }

 private:
  explicit LoadedImage(EFI_HANDLE handle) : handle_(handle) {}

  EFI_HANDLE handle_ = nullptr;
};

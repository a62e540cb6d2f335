// Finds the file that LoadImage is asked for, and what the loaded image will say of where it came from.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "lib/base/result.h"
#include "lib/device_path/device_path.h"

namespace board {

struct ImageSource {
  std::string name = "image";  // For reports.
  std::span<const uint8_t> borrowed;
  std::vector<uint8_t> owned;
  std::string host_path;  // A host file with the same bytes, if one is known.

  EFI_HANDLE device = nullptr;
  std::vector<uint8_t> whole_path;  // Both are empty for an image without a path.
  std::vector<uint8_t> file_path;   // What follows the device's own path.

  std::span<const uint8_t> bytes() const { return owned.empty() ? borrowed : owned; }
};

// `path` may be null.
Result<ImageSource> SourceInMemory(std::span<const uint8_t> bytes, const EFI_DEVICE_PATH_PROTOCOL* path);

// Reads from a firmware volume, a file system or a device that loads files.
Result<ImageSource> SourceAtPath(const EFI_DEVICE_PATH_PROTOCOL* path, bool boot_policy);

// "Shell" for "efi\\Shell.efi" or "efi/Shell.efi". Anything but plain ASCII becomes "_".
std::string ImageNameOf(std::u16string_view file_name);

}  // namespace board

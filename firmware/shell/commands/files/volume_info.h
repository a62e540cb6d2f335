// What a file system says of itself.
#pragma once

#include "lib/services/file.h"

namespace shell::level2 {

struct VolumeInfo {
  // Through any file of the volume.
  static Result<VolumeInfo> Read(FileRef file);
  Result<void> Write(FileRef file) const;

  EFI_FILE_SYSTEM_INFO fields;
  String label;
};

// The free bytes of the volume that a file is on, read without its label.
Result<UINT64> FreeSpace(FileRef file);

}  // namespace shell::level2

// What the file explorer lists: the machine's file systems, and the images and directories in them.
#pragma once

#include "lib/device_path/device_path.h"

namespace bootvane {

struct FileEntry {
  // A load-file device is a thing to boot, without a name of its own.
  enum class Kind : UINT8 { kDirectory, kFile, kLoadFileDevice };

  Result<DevicePath> Path() const;

  Kind kind;
  EFI_HANDLE device;
  // From the volume's root; of a load-file device, the text of its path.
  String name;
  // As the user sees it.
  String label;
};

// The root of every file system that opens, then every load-file device.
Result<Vector<FileEntry>> BmmFindFileSystems();

// First the directories, then the files that are named like images.
Result<Vector<FileEntry>> BmmListDirectory(const FileEntry& directory);

}  // namespace bootvane

// A host folder as a disk with one FAT partition.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "board/core/device.h"
#include "board/devices/storage/block_device.h"
#include "board/devices/storage/file_system.h"

namespace board {

// The disk and the partition each have a handle with block IO, which is read-only and shows a partition table and
// zeros: the files are reached through the file system alone.
class Volume final : public Device {
 public:
  // A `directory` that can't be opened ends the process.
  Volume(const std::filesystem::path& directory, std::optional<UINT64> capacity, UINT16 port);

  void PowerOn() override;
  void PowerOff() override { file_system_.ForgetOpenFiles(); }

 private:
  Folder folder_;
  FileSystem file_system_{folder_};
  std::unique_ptr<BlockDevice> disk_;
  std::unique_ptr<BlockDevice> partition_;
};

}  // namespace board

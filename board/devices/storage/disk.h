// A host file or block device as a raw disk.
#pragma once

#include <filesystem>
#include <memory>

#include "board/core/device.h"
#include "board/devices/storage/block_device.h"

namespace board {

class Disk final : public Device {
 public:
  // The disk has the file's whole blocks, and is read-only if the file is. A file that won't do ends the process.
  Disk(const std::filesystem::path& file, UINT16 port);

  void PowerOn() override { medium_->Install(); }

 private:
  std::unique_ptr<BlockDevice> medium_;
};

}  // namespace board

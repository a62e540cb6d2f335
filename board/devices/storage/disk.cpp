/*
 * Backs a BlockDevice with a host file or block device. Disk checks and opens the file, works out
 * its geometry and hands the descriptor to a FileMedium, whose reads and writes then go straight
 * to the host at the offsets that BlockDevice has checked.
 */
#include "board/devices/storage/disk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "board/core/descriptor.h"
#include "board/core/machine.h"

namespace board {
namespace {

class FileMedium final : public BlockDevice {
 public:
  FileMedium(PathBytes path, Geometry geometry, Descriptor file)
      : BlockDevice(std::move(path), geometry), file_(std::move(file)) {}

 private:
  Result<void> Read(UINT64 offset, std::span<UINT8> buffer) override {
    const Result<size_t> count = ReadFully(file_.get(), static_cast<off_t>(offset), buffer);
    // A short read, as from a file that has shrunk since it was opened, counts as a failure
    // because the caller is told no byte count.
    if (!count || *count != buffer.size()) return Error(EFI_DEVICE_ERROR);
    return {};
  }

  Result<void> Write(UINT64 offset, std::span<const UINT8> bytes) override {
    if (!WriteFully(file_.get(), static_cast<off_t>(offset), bytes)) return Error(EFI_DEVICE_ERROR);
    return {};
  }

  Descriptor file_;
};

}  // namespace

Disk::Disk(const std::filesystem::path& file, UINT16 port) {
  struct stat status{};
  if (stat(file.c_str(), &status) != 0 || !(S_ISREG(status.st_mode) || S_ISBLK(status.st_mode))) {
    RefuseInput("the disk " + file.string() + " is not a file");
  }
  // The mode is checked as well because access() grants root writing even where no write bit is
  // set.
  const bool read_only = (status.st_mode & S_IWUSR) == 0 || access(file.c_str(), W_OK) != 0;
  Descriptor opened(open(file.c_str(), (read_only ? O_RDONLY : O_RDWR) | O_CLOEXEC));
  if (!opened) RefuseInput("cannot open the disk " + file.string());
  // Seeking also gives the size of a block device, for which st_size does not. 1300 bytes make 2
  // blocks and leave the last 276 out of reach; a failed seek gives -1, which divides to 0 and is
  // refused below.
  const off_t blocks = lseek(opened.get(), 0, SEEK_END) / BlockDevice::kBlockSize;
  if (blocks <= 0) RefuseInput("the disk " + file.string() + " is smaller than a block");
  const BlockDevice::Geometry geometry{static_cast<UINT64>(blocks), read_only, false};
  medium_ = std::make_unique<FileMedium>(SataPortPath(port), geometry, std::move(opened));
}

}  // namespace board

/*
 * Presents a disk that is computed, not stored: its first block is a partition table sized from
 * the folder's space, and all the rest reads as zeros. The constructor opens the folder, fixes the
 * sizes and makes both media. PowerOn then gives each medium a handle and puts the file system on
 * the partition's.
 */
#include "board/devices/storage/volume.h"

#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "board/core/machine.h"
#include "lib/base/tables.h"

namespace board {
namespace {

constexpr UINT32 kFirstDiskSignature = 0x4F525630;
constexpr UINT32 kPartitionStart = 2048;
// Keeps the end of the partition within 32 bits: 2048 + 4294965247 = 4294967295.
constexpr UINT64 kLargestPartition = std::numeric_limits<UINT32>::max() - kPartitionStart;

// With one partition, of the system type.
struct [[gnu::packed]] MasterBootRecord {
  UINT8 code[440]{};
  UINT32 disk_signature{};
  UINT8 reserved[2]{};
  UINT8 boot_indicator{};
  UINT8 first_sector[3]{};
  UINT8 partition_type = 0xEF;
  UINT8 last_sector[3]{};
  // Lies at byte 454, no multiple of four, so the table's layout holds only while the struct is
  // packed.
  UINT32 first_block = kPartitionStart;
  UINT32 blocks{};
  UINT8 other_partitions[48]{};
  UINT16 signature = 0xAA55;
};
static_assert(sizeof(MasterBootRecord) == BlockDevice::kBlockSize);

// Zeros, but for its first bytes.
class PaintedMedium final : public BlockDevice {
 public:
  PaintedMedium(PathBytes path, Geometry geometry, std::span<const UINT8> head = {})
      : BlockDevice(std::move(path), geometry), head_(head.begin(), head.end()) {}

 private:
  Result<void> Read(UINT64 offset, std::span<UINT8> buffer) override {
    std::ranges::fill(buffer, 0);
    // A read of 100 bytes at 500 takes 12 from a head of 512 and leaves 88 zeros. Past the head,
    // the subtraction below would wrap.
    if (offset < head_.size())
      std::copy_n(&head_[offset], std::min(head_.size() - offset, buffer.size()), buffer.data());
    return {};
  }

  std::vector<UINT8> head_;
};

Descriptor OpenDirectory(const std::filesystem::path& directory) {
  Descriptor opened(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!opened) RefuseInput("cannot open the folder " + directory.string());
  return opened;
}

HARDDRIVE_DEVICE_PATH PartitionNode(const MasterBootRecord& record) {
  HARDDRIVE_DEVICE_PATH node{{}, 1, record.first_block, record.blocks, {}, MBR_TYPE_PCAT, SIGNATURE_TYPE_MBR};
  // Fills four of the node's sixteen signature bytes; the others stay zero.
  const UINT32 signature = record.disk_signature;
  std::memcpy(node.Signature, &signature, sizeof(signature));
  return node;
}

}  // namespace

Volume::Volume(const std::filesystem::path& directory, std::optional<UINT64> capacity, UINT16 port)
    : folder_(OpenDirectory(directory), capacity) {
  const Result<Folder::Space> space = folder_.GetSpace();
  // A total of 1 MiB gives 2048 blocks. One that is unknown or below 512 bytes still gives one
  // block.
  const UINT64 blocks = std::clamp<UINT64>((space ? space->total : 0) / BlockDevice::kBlockSize, 1, kLargestPartition);
  const MasterBootRecord record{.disk_signature = kFirstDiskSignature + port, .blocks = static_cast<UINT32>(blocks)};

  const PathBytes disk_path = SataPortPath(port);
  disk_ = std::make_unique<PaintedMedium>(
      disk_path, BlockDevice::Geometry{.blocks = kPartitionStart + blocks, .read_only = true, .is_partition = false},
      std::span(reinterpret_cast<const UINT8*>(&record), sizeof(record)));
  partition_ =
      std::make_unique<PaintedMedium>(disk_path.Then(MEDIA_DEVICE_PATH, MEDIA_HARDDRIVE_DP, PartitionNode(record)),
                                      BlockDevice::Geometry{.blocks = blocks, .read_only = true, .is_partition = true});
}

void Volume::PowerOn() {
  disk_->Install();
  // The call below adds to a handle that is set and would make a new one for null, so this handle
  // carries both block IO and the files.
  EFI_HANDLE partition = partition_->Install();
  gBS->InstallProtocolInterface(&partition, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, EFI_NATIVE_INTERFACE,
                                file_system_.protocol());
}

}  // namespace board

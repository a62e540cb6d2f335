// Block IO and disk IO over a run of bytes, and the SATA ports that the board's disks sit on.
#pragma once

#include <span>

#include "board/core/path_bytes.h"
#include "lib/base/served.h"
#include "uefi/block_io.h"

namespace board {

// PciRoot(0x0)/Pci(0x1F,0x2)/Sata(port,0xFFFF,0x0)
PathBytes SataPortPath(UINT16 port);

class BlockDevice {
 public:
  static constexpr UINT32 kBlockSize = 512;

  struct Geometry {
    UINT64 blocks;  // At least one.
    bool read_only;
    bool is_partition;
    UINT32 block_size = kBlockSize;
  };

  BlockDevice(PathBytes path, Geometry geometry);
  BlockDevice(const BlockDevice&) = delete;
  BlockDevice& operator=(const BlockDevice&) = delete;
  virtual ~BlockDevice() = default;

  // Puts the path and both protocols on a new handle.
  EFI_HANDLE Install();
  // A user may refuse to let go.
  Result<void> Uninstall(EFI_HANDLE handle);

 private:
  // The bytes lie inside the medium.
  virtual Result<void> Read(UINT64 offset, std::span<UINT8> buffer) = 0;
  virtual Result<void> Write(UINT64 /*offset*/, std::span<const UINT8> /*bytes*/) { return Error(EFI_WRITE_PROTECTED); }

  EFI_STATUS Reset(BOOLEAN /*extended_verification*/) { return EFI_SUCCESS; }
  Result<void> ReadBlocks(UINT32 media_id, EFI_LBA lba, UINTN size, void* buffer);
  Result<void> WriteBlocks(UINT32 media_id, EFI_LBA lba, UINTN size, const void* buffer);
  virtual Result<void> FlushBlocks() { return {}; }
  Result<void> ReadDisk(UINT32 media_id, UINT64 offset, UINTN size, void* buffer);
  Result<void> WriteDisk(UINT32 media_id, UINT64 offset, UINTN size, const void* buffer);

  Result<UINT64> OffsetOfBlocks(EFI_LBA lba, UINTN size) const;
  Result<void> CheckTransfer(UINT32 media_id, UINT64 offset, UINTN size, const void* buffer) const;

  PathBytes path_;
  Geometry geometry_;
  EFI_BLOCK_IO_MEDIA media_{};
  Served<EFI_BLOCK_IO_PROTOCOL, BlockDevice> block_io_;
  Served<EFI_DISK_IO_PROTOCOL, BlockDevice> disk_io_;
};

}  // namespace board

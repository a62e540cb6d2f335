/*
 * Turns block and byte requests from UEFI callers into bounded byte transfers that a derived class
 * carries out. ReadBlocks and WriteBlocks convert the block address to an offset and go on through
 * ReadDisk and WriteDisk, so both protocols share the checks in CheckTransfer before Read or Write
 * is reached. The protocol tables point back into the object, which must therefore stay in place
 * while they are installed.
 */
#include "board/devices/storage/block_device.h"

#include "board/core/device.h"
#include "lib/base/tables.h"

namespace board {
namespace {

constexpr UINT32 kPciRootBridge = EISA_PNP_ID(0x0A03);
constexpr UINT8 kControllerDevice = 0x1F;
constexpr UINT8 kControllerFunction = 2;
constexpr UINT16 kNoPortMultiplier = 0xFFFF;

}  // namespace

PathBytes SataPortPath(UINT16 port) {
  // PCI_DEVICE_PATH holds the function before the device, the reverse of the order in the text
  // form Pci(0x1F,0x2).
  return PathBytes()
      .Then(ACPI_DEVICE_PATH, ACPI_DP, ACPI_HID_DEVICE_PATH{{}, kPciRootBridge, 0})
      .Then(HARDWARE_DEVICE_PATH, HW_PCI_DP, PCI_DEVICE_PATH{{}, kControllerFunction, kControllerDevice})
      .Then(MESSAGING_DEVICE_PATH, MSG_SATA_DP, SATA_DEVICE_PATH{{}, port, kNoPortMultiplier, 0});
}

BlockDevice::BlockDevice(PathBytes path, Geometry geometry)
    : path_(std::move(path)),
      geometry_(geometry),
      block_io_{{.Revision = EFI_BLOCK_IO_PROTOCOL_REVISION,
                 .Media = &media_,
                 .Reset = Member<&BlockDevice::Reset>::Call,
                 .ReadBlocks = Member<&BlockDevice::ReadBlocks>::Call,
                 .WriteBlocks = Member<&BlockDevice::WriteBlocks>::Call,
                 .FlushBlocks = Member<&BlockDevice::FlushBlocks>::Call},
                this},
      disk_io_{{.Revision = EFI_DISK_IO_PROTOCOL_REVISION,
                .ReadDisk = Member<&BlockDevice::ReadDisk>::Call,
                .WriteDisk = Member<&BlockDevice::WriteDisk>::Call},
               this} {
  // Fields not set here keep the zeros of media_{}, among them MediaId, which callers must pass
  // back.
  media_.MediaPresent = true;
  media_.LogicalPartition = geometry.is_partition;
  media_.ReadOnly = geometry.read_only;
  media_.BlockSize = geometry.block_size;
  // The last block is inclusive, so 2048 blocks give 2047; zero blocks would wrap around.
  media_.LastBlock = geometry.blocks - 1;
}

EFI_HANDLE BlockDevice::Install() {
  EFI_HANDLE handle = nullptr;
  gBS->InstallMultipleProtocolInterfaces(&handle, &EFI_DEVICE_PATH_PROTOCOL_GUID, path_.get(),
                                         &EFI_BLOCK_IO_PROTOCOL_GUID, block_io_.get(), &EFI_DISK_IO_PROTOCOL_GUID,
                                         disk_io_.get(), nullptr);
  return handle;
}

// Names the same pointers as Install, because UEFI identifies an installed interface by its
// protocol and its address.
Result<void> BlockDevice::Uninstall(EFI_HANDLE handle) {
  return gBS->UninstallMultipleProtocolInterfaces(handle, &EFI_DEVICE_PATH_PROTOCOL_GUID, path_.get(),
                                                  &EFI_BLOCK_IO_PROTOCOL_GUID, block_io_.get(),
                                                  &EFI_DISK_IO_PROTOCOL_GUID, disk_io_.get(), nullptr);
}

// The conversion runs first, so a size that is no multiple of the block size is reported ahead of
// a stale media ID.
Result<void> BlockDevice::ReadBlocks(UINT32 media_id, EFI_LBA lba, UINTN size, void* buffer) {
  return ReadDisk(media_id, TRY(OffsetOfBlocks(lba, size)), size, buffer);
}

Result<void> BlockDevice::WriteBlocks(UINT32 media_id, EFI_LBA lba, UINTN size, const void* buffer) {
  return WriteDisk(media_id, TRY(OffsetOfBlocks(lba, size)), size, buffer);
}

Result<void> BlockDevice::ReadDisk(UINT32 media_id, UINT64 offset, UINTN size, void* buffer) {
  TRY(CheckTransfer(media_id, offset, size, buffer));
  return Read(offset, {static_cast<UINT8*>(buffer), size});
}

Result<void> BlockDevice::WriteDisk(UINT32 media_id, UINT64 offset, UINTN size, const void* buffer) {
  // Comes before the other checks, so even an empty write to a read-only medium is refused.
  if (geometry_.read_only) return Error(EFI_WRITE_PROTECTED);
  TRY(CheckTransfer(media_id, offset, size, buffer));
  return Write(offset, {static_cast<const UINT8*>(buffer), size});
}

Result<UINT64> BlockDevice::OffsetOfBlocks(EFI_LBA lba, UINTN size) const {
  if (size % geometry_.block_size != 0) return Error(EFI_BAD_BUFFER_SIZE);
  // Checks only the first block, which keeps the product below the capacity; the end of the
  // transfer is left to CheckTransfer.
  if (lba >= geometry_.blocks) return Error(EFI_INVALID_PARAMETER);
  return lba * geometry_.block_size;
}

Result<void> BlockDevice::CheckTransfer(UINT32 media_id, UINT64 offset, UINTN size, const void* buffer) const {
  NoteProgress();
  if (media_id != media_.MediaId) return Error(EFI_MEDIA_CHANGED);
  const UINT64 capacity = geometry_.blocks * geometry_.block_size;
  // Comparing with what is left after the offset avoids a sum that could overflow. With a capacity
  // of 1024 and an offset of 1000, 24 bytes pass and 25 fail. An offset at the very end passes
  // with size zero.
  if (buffer == nullptr || offset > capacity || size > capacity - offset) return Error(EFI_INVALID_PARAMETER);
  return {};
}

}  // namespace board

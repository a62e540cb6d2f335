// dblk: dumps blocks of a block device.

#include "lib/device_path/locate.h"
#include "lib/services/protocol.h"
#include "lib/shell/command.h"
#include "shell/commands/debug/messages.h"
#include "shell/core/state/hex_dump.h"
#include "uefi/block_io.h"

namespace shell::debug1 {
namespace {

constexpr UINT64 kMostBlocks = 0x10;
constexpr TextView kProtocolName = u"BlockIo";

Result<void> DblkDisplayBlocks(Invocation& call, EFI_HANDLE device, EFI_LBA lba, UINT64 count) {
  auto* disk = FindProtocol<EFI_BLOCK_IO_PROTOCOL>(device);
  if (disk == nullptr) return Error(EFI_NOT_FOUND);
  const EFI_BLOCK_IO_MEDIA& media = *disk->Media;
  const UINTN size = media.BlockSize * count;
  if (size == 0) ShellLibPrint(u"  BlockSize: 0x%08x, BlockCount: 0x%08x\r\n", media.BlockSize, count);

  // A device may ask for more alignment than the pool gives.
  const UINTN alignment = media.IoAlign > 1 ? media.IoAlign : 1;
  Result<Bytes> room = Bytes::WithSize(size + alignment);
  UINT8* blocks = room ? room->data() + (0 - reinterpret_cast<UINTN>(room->data())) % alignment : nullptr;
  if (size == 0 || !room || EFI_ERROR(disk->ReadBlocks(disk, media.MediaId, lba, size, blocks))) {
    return call.Fail(SHELL_DEVICE_ERROR, msg::kReadFileError, kProtocolName);
  }
  call.Print(msg::kBlocksHeader, lba, size, disk);
  return ShellCommandHexDump(2, 0, {blocks, size});
}

Result<void> DblkCommandMain(Invocation& call) {
  const size_t words = call.Arguments().size();
  const Result<UINT64> lba = words > 1 ? call.Number(call.Argument(1), true) : UINT64{0};
  const UINT64 count = words > 2 ? TRY(call.Number(call.Argument(2), true)) : 1;
  if (count == 0) return call.InvalidArgument(call.Argument(2));
  TRY(lba.Status());

  const TextView mapping = call.Argument(0);
  const Result<DevicePathView> path = DevicePathView::Of(gShellLibProtocol->GetDevicePathFromMap(mapping.data()));
  if (!path) return call.InvalidArgument(mapping);
  const Result<LocatedDevice> device = LocateDevice(*path, EFI_BLOCK_IO_PROTOCOL_GUID);
  if (!device) return call.Fail(SHELL_INVALID_PARAMETER, msg::kMappingLacks, mapping, kProtocolName);
  return DblkDisplayBlocks(call, device->handle, *lba, count < kMostBlocks ? count : kMostBlocks);
}

}  // namespace

extern constexpr Command kDblk = {
    .name = u"dblk", .run = DblkCommandMain, .help = msg::kDblkHelp, .arguments = Between(1, 3)};

}  // namespace shell::debug1

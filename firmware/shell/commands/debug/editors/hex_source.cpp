#include "shell/commands/debug/editors/hex_source.h"

#include "lib/device_path/locate.h"
#include "lib/services/protocol.h"
#include "lib/shell/binding.h"
#include "shell/commands/debug/editors/files.h"
#include "uefi/block_io.h"
#include "uefi/pci_root_bridge_io.h"

namespace shell::debug1::editors {
namespace {

Result<Bytes> FileImageRead(HexSource& source, StatusBar& status) {
  Result<WholeFile> file = LoadWholeFile(source.name);
  if (!file) return status.Fail(file.Status(), u"Read error on file %s: %r", source.name, file.Status());
  source.is_read_only = file->is_read_only;
  return std::move(file->contents);
}

// EFI_NO_MAPPING for a name that is none.
Result<EFI_BLOCK_IO_PROTOCOL*> FindDisk(const String& mapping) {
  const EFI_DEVICE_PATH_PROTOCOL* path = gShellLibProtocol->GetDevicePathFromMap(mapping.CStr());
  if (path == nullptr) return Error(EFI_NO_MAPPING);
  const LocatedDevice device = TRY(LocateDevice(TRY(DevicePathView::Of(path)), EFI_BLOCK_IO_PROTOCOL_GUID));
  return HandleProtocol<EFI_BLOCK_IO_PROTOCOL>(device.handle);
}

// Blocks travel through whole pages, because a device may ask for more alignment than the pool gives.
Result<Bytes> ReadBlocks(EFI_BLOCK_IO_PROTOCOL& disk, const HexSource& source) {
  size_t size = 0;
  if (__builtin_mul_overflow(source.count, disk.Media->BlockSize, &size)) return Error(EFI_OUT_OF_RESOURCES);
  const Pages pages = TRY(Pages::Allocate(EfiBootServicesData, size));
  TRY(disk.ReadBlocks(&disk, source.media_id, source.start, size, pages.Span().data()));
  return Bytes::Copy(pages.Span().first(size));
}

Result<Bytes> DiskImageRead(HexSource& source, StatusBar& status) {
  const Result<EFI_BLOCK_IO_PROTOCOL*> disk = FindDisk(source.name);
  if (disk.Status() == EFI_NO_MAPPING) return status.Fail(EFI_INVALID_PARAMETER, u"Cannot Find Device");
  if (!disk) return status.Fail(disk.Status(), u"Read Disk Failed");

  const EFI_BLOCK_IO_MEDIA& media = *(*disk)->Media;
  if (source.count == 0 || source.start > media.LastBlock || source.count - 1 > media.LastBlock - source.start) {
    return status.Fail(EFI_LOAD_ERROR, u"Invalid Offset + Size");
  }
  source.media_id = media.MediaId;
  Result<Bytes> bytes = ReadBlocks(**disk, source);
  if (!bytes) status.SetMessage(u"Read Disk Failed");
  return bytes;
}

Result<Bytes> MemImageRead(const HexSource& source, StatusBar& status) {
  Result<Bytes> bytes = Bytes::WithSize(source.count);
  if (!bytes) return status.Fail(bytes.Status(), u"Read Memory Failed");
  auto* bridge = FindProtocol<EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL>();
  if (bridge == nullptr ||
      EFI_ERROR(bridge->Mem.Read(bridge, EfiPciWidthUint8, source.start, bytes->size(), bytes->data()))) {
    return status.Fail(EFI_LOAD_ERROR, u"Memory Specified Not Accessible");
  }
  return bytes;
}

}  // namespace

Result<Bytes> BufferImageRead(HexSource& source, StatusBar& status) {
  Bytes bytes = TRY(source.kind == HexFileBuffer   ? FileImageRead(source, status)
                    : source.kind == HexDiskBuffer ? DiskImageRead(source, status)
                                                   : MemImageRead(source, status));
  source.size = bytes.size();
  return bytes;
}

Result<void> DiskImageSave(const HexSource& source, ByteSpan bytes) {
  EFI_BLOCK_IO_PROTOCOL* disk = TRY(FindDisk(source.name));
  const Pages pages = TRY(Pages::Allocate(EfiBootServicesData, bytes.size()));
  std::ranges::copy(bytes, pages.Span().begin());
  TRY(disk->WriteBlocks(disk, source.media_id, source.start, bytes.size(), pages.Span().data()));
  return disk->Media->WriteCaching != 0 ? disk->FlushBlocks(disk) : EFI_SUCCESS;
}

Result<void> MemImageSave(const HexSource& source, ByteSpan bytes) {
  auto* bridge = TRY(LocateProtocol<EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL>());
  return bridge->Mem.Write(bridge, EfiPciWidthUint8, source.start, bytes.size(), bytes.data());
}

}  // namespace shell::debug1::editors

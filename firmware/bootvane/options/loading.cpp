#include "bootvane/options/loading.h"

#include "bootvane/reports.h"
#include "lib/arch/boot_file.h"
#include "lib/device_path/locate.h"
#include "lib/services/event.h"
#include "lib/services/file.h"
#include "lib/services/firmware_volume.h"
#include "lib/services/protocol.h"
#include "uefi/block_io.h"

namespace bootvane {
namespace {

template <typename Record>
Result<Record> ReadRecord(FileRef file, UINT64 position) {
  Record record;
  if (!file.Seek(position) || !file.ReadExactly(MutableBytesOf(record))) return Error(EFI_LOAD_ERROR);
  return record;
}

// A driver notices that its medium has changed only when it is asked to read.
void NoticeMediaChange(EFI_HANDLE disk) {
  auto* block_io = FindProtocol<EFI_BLOCK_IO_PROTOCOL>(disk);
  if (block_io == nullptr) return;
  if (Result<Bytes> block = Bytes::WithSize(block_io->Media->BlockSize)) {
    block_io->ReadBlocks(block_io, block_io->Media->MediaId, 0, block->size(), block->data());
  }
}

Result<void> ConnectFileSystemsBelow(DevicePathView path) {
  if (const Result<LocatedDevice> disk = LocateDevice(path, EFI_BLOCK_IO_PROTOCOL_GUID)) {
    gBS->ConnectController(disk->handle, nullptr, nullptr, true);
    NoticeMediaChange(disk->handle);
  } else if (!LocateDevice(path, EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID)) {
    gBS->ConnectController(TRY(LocateDevice(path, EFI_DEVICE_PATH_PROTOCOL_GUID)).handle, nullptr, nullptr, true);
  }
  return {};
}

// A USB device may have moved to another port, so the path is cut at one that is not there.
DeviceNodes WithoutAbsentUsbPort(DevicePathView path) {
  const Result<LocatedDevice> device = LocateDevice(path, EFI_DEVICE_PATH_PROTOCOL_GUID);
  if (!device || !device->remaining.First().Is(MESSAGING_DEVICE_PATH, MSG_USB_DP)) return path;
  return path.Before(device->remaining.First());
}

}  // namespace

Result<LoadedImage> LoadBootImage(DevicePathView path) {
  Report(Progress::kLoadingLoader);
  return LoadedImage::Load(true, gImageHandle, path);
}

Result<EFI_IMAGE_NT_HEADERS64> ReadImageHeaders(EFI_HANDLE device, const CHAR16* file_name) {
  const File root = TRY(File::OpenVolume(device));
  const File file = TRY(root.Open(file_name));
  const UINT64 size = TRY(file.Info())->FileSize;
  const auto dos = TRY(ReadRecord<EFI_IMAGE_DOS_HEADER>(file, 0));
  if (dos.e_magic != EFI_IMAGE_DOS_SIGNATURE || dos.e_lfanew >= size) return Error(EFI_LOAD_ERROR);
  const auto headers = TRY(ReadRecord<EFI_IMAGE_NT_HEADERS64>(file, dos.e_lfanew));
  const UINT16 magic = headers.OptionalHeader.Magic;
  const bool is_known = magic == EFI_IMAGE_NT_OPTIONAL_HDR32_MAGIC || magic == EFI_IMAGE_NT_OPTIONAL_HDR64_MAGIC;
  if (headers.Signature != EFI_IMAGE_NT_SIGNATURE || !is_known) return Error(EFI_LOAD_ERROR);
  return headers;
}

Result<bool> HasBootableDefaultFile(EFI_HANDLE device) {
  const Result<EFI_IMAGE_NT_HEADERS64> headers = ReadImageHeaders(device, kRemovableMediaFile);
  if (headers.Status() == EFI_OUT_OF_RESOURCES) return Error(EFI_OUT_OF_RESOURCES);
  if (!headers) return false;
  const UINT16 machine = headers->FileHeader.Machine;
  return (machine == kNativeImageMachine || machine == EFI_IMAGE_MACHINE_EBC) &&
         headers->OptionalHeader.Subsystem == EFI_IMAGE_SUBSYSTEM_EFI_APPLICATION;
}

Result<EFI_HANDLE> FindRemovableBootHandle(DevicePathView path) {
  // Keeps notifications from adding or removing devices meanwhile.
  const RaisedTpl raised(TPL_CALLBACK);
  TRY(ConnectFileSystemsBelow(path));
  const DeviceNodes prefix = WithoutAbsentUsbPort(path);
  for (EFI_HANDLE file_system : TRY(HandlesWith(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID))) {
    const Result<DevicePathView> own = DevPathOfHandle(file_system);
    if (own && own->StartsWith(prefix) && TRY(HasBootableDefaultFile(file_system))) return file_system;
  }
  return Error(EFI_NOT_FOUND);
}

Result<LoadedImage> LoadDefaultFile(EFI_HANDLE file_system) {
  return LoadBootImage(TRY(DevPathForFile(file_system, kRemovableMediaFile)));
}

bool VolumeHoldsFile(EFI_HANDLE volume, const EFI_GUID& file) {
  auto* reader = volume != nullptr ? FindProtocol<EFI_FIRMWARE_VOLUME2_PROTOCOL>(volume) : nullptr;
  UINTN size = 0;
  EFI_FV_FILETYPE type = 0;
  EFI_FV_FILE_ATTRIBUTES attributes = 0;
  UINT32 authentication = 0;
  return reader != nullptr &&
         !EFI_ERROR(reader->ReadFile(reader, &file, nullptr, &size, &type, &attributes, &authentication));
}

Result<DevicePath> PathOfVolumeFile(EFI_HANDLE volume, const EFI_GUID& file) {
  return DevPathAppendNode(TRY(DevPathOfHandle(volume)), FvFilePathNodeInit(file));
}

Result<DevicePath> RefreshFvFilePath(DevicePathView path, const EFI_GUID& file) {
  if (FvFilePathNodeName(path.Last().raw()) != file) return Error(EFI_UNSUPPORTED);
  const Result<LocatedDevice> named = LocateDevice(path, EFI_FIRMWARE_VOLUME2_PROTOCOL_GUID);
  if (named && VolumeHoldsFile(named->handle, file)) return Error(EFI_ALREADY_STARTED);

  if (EFI_HANDLE own = FvHandleOfImage(gImageHandle); VolumeHoldsFile(own, file)) return PathOfVolumeFile(own, file);
  for (EFI_HANDLE volume : TRY(HandlesWith(EFI_FIRMWARE_VOLUME2_PROTOCOL_GUID))) {
    if (VolumeHoldsFile(volume, file)) return PathOfVolumeFile(volume, file);
  }
  return Error(EFI_NOT_FOUND);
}

}  // namespace bootvane

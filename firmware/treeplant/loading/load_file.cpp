#include "treeplant/loading/load_file.h"

#include "lib/base/probe.h"
#include "lib/services/file.h"
#include "lib/services/firmware_volume.h"
#include "lib/services/memory_map.h"
#include "lib/services/platform.h"
#include "lib/services/protocol.h"
#include "treeplant/loading/connect.h"
#include "treeplant/loading/tftp.h"
#include "uefi/pxe_base_code.h"

namespace treeplant {
namespace {

bool FileSystemLoaderSupported(const ConnectedPath& source) {
  return source.remaining.First().Is(MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP) &&
         HasProtocol(source.handle, EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID);
}

Result<Bytes> FileSystemLoaderLoad(const ConnectedPath& source) {
  const auto in_use = TRY(OpenProtocol<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL>(source.handle, gImageHandle, source.handle,
                                                                        EFI_OPEN_PROTOCOL_BY_DRIVER));
  File file = TRY(File::OpenVolume(source.handle));
  for (const DeviceNodeView node : source.remaining) file = TRY(file.Open(TRY(node.PathName()).CStr()));
  return file.ReadAll();
}

bool FvLoaderSupported(const ConnectedPath& source) { return FvFilePathNodeName(source.remaining.raw()).has_value(); }

// The file's program if it has one, else all of it.
Result<Bytes> FvLoaderLoad(const ConnectedPath& source) {
  auto* volume = TRY(HandleProtocol<EFI_FIRMWARE_VOLUME2_PROTOCOL>(source.handle));
  const EFI_GUID name = FvFilePathNodeName(source.remaining.raw()).value_or(EFI_GUID{});
  if (Result<Bytes> program = FvReadSection(source.handle, name, EFI_SECTION_PE32, 0)) return program;

  void* contents = nullptr;
  UINTN size = 0;
  EFI_FV_FILETYPE type = 0;
  EFI_FV_FILE_ATTRIBUTES attributes = 0;
  UINT32 authentication = 0;
  TRY(volume->ReadFile(volume, &name, &contents, &size, &type, &attributes, &authentication));
  return Bytes::Adopt(static_cast<UINT8*>(contents), size);
}

const MEMMAP_DEVICE_PATH* RangeOf(const ConnectedPath& source) {
  const auto* range = source.remaining.First().As<MEMMAP_DEVICE_PATH>();
  return range != nullptr ? range : source.path.First().As<MEMMAP_DEVICE_PATH>();
}

bool MemMapLoaderSupported(const ConnectedPath& source) { return RangeOf(source) != nullptr; }

// Flash is often missing from the memory map, and known only to the map of the address space, where there is one.
bool IsInAddressSpace(EFI_PHYSICAL_ADDRESS start, EFI_PHYSICAL_ADDRESS end) {
  if (gDS == nullptr) return false;
  for (EFI_GCD_MEMORY_SPACE_DESCRIPTOR space; start < end; start = space.BaseAddress + space.Length) {
    if (EFI_ERROR(gDS->GetMemorySpaceDescriptor(start, &space))) return false;
    if (space.GcdMemoryType == EfiGcdMemoryTypeNonExistent) return false;
    if (end - space.BaseAddress <= space.Length) break;
  }
  return true;
}

// The ending address is the first that does not belong to the file.
Result<Bytes> MemMapLoaderLoad(const ConnectedPath& source) {
  const EFI_PHYSICAL_ADDRESS start = RangeOf(source)->StartingAddress;
  const EFI_PHYSICAL_ADDRESS end = RangeOf(source)->EndingAddress;
  if (end <= start) return Error(EFI_INVALID_PARAMETER);
  // A stored path is read at every start, so one that leads to no memory would stop the machine for good.
  if (!MemoryMapCovers(TRY(ReadMemoryMap()), start, end - start) && !IsInAddressSpace(start, end)) {
    return Error(EFI_NOT_FOUND);
  }
  return Bytes::Copy(BytesAt(reinterpret_cast<const void*>(start), end - start));
}

bool PxeLoaderSupported(const ConnectedPath& source) {
  return source.remaining.empty() && HasProtocol(source.handle, EFI_PXE_BASE_CODE_PROTOCOL_GUID);
}

Result<Bytes> PxeLoaderLoad(const ConnectedPath& source) {
  auto* loader = TRY(HandleProtocol<EFI_LOAD_FILE_PROTOCOL>(source.handle));
  const auto load = [&](UINTN* size, UINT8* buffer) {
    return loader->LoadFile(loader, source.path.raw(), true, size, buffer);
  };
  Result<Bytes> file = ProbeAndFetch(load);
  if (file.Status() != EFI_ALREADY_STARTED) return file;
  // Somebody left the base code running. If stopping it once does not help, stopping it again won't.
  auto* base_code = TRY(HandleProtocol<EFI_PXE_BASE_CODE_PROTOCOL>(source.handle));
  base_code->Stop(base_code);
  return ProbeAndFetch(load);
}

struct FileLoader {
  bool (*supported)(const ConnectedPath& source);
  Result<Bytes> (*load)(const ConnectedPath& source);
};
constexpr FileLoader kFileLoaderTable[] = {
    {FileSystemLoaderSupported, FileSystemLoaderLoad},
    {FvLoaderSupported, FvLoaderLoad},
    {MemMapLoaderSupported, MemMapLoaderLoad},
    {PxeLoaderSupported, PxeLoaderLoad},
    {TftpLoaderSupported, TftpLoaderLoad},
};

}  // namespace

Result<Bytes> BdsLoadWholeFile(DevicePathView path) {
  const ConnectedPath source = TRY(BdsConnectPath(path));
  for (const FileLoader& loader : kFileLoaderTable) {
    if (loader.supported(source)) return loader.load(source);
  }
  return Error(EFI_UNSUPPORTED);
}

}  // namespace treeplant

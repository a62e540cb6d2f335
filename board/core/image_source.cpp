/*
 * Gets the bytes of an image, from the caller's memory or through the protocols on a device path,
 * and notes the device, the path and a name for reports beside them. SourceAtPath goes down
 * kReaders: Locate looks for a device with the reader's protocol, and the reader follows the rest
 * of the path from there. The first reader to succeed ends the search. Each attempt fills an
 * ImageSource of its own, so a failed one leaves nothing behind for the next.
 */
#include "board/core/image_source.h"

#include <cstring>
#include <memory>
#include <optional>

#include "board/core/firmware_volume.h"
#include "board/core/handles.h"
#include "board/core/pages.h"
#include "lib/base/pool.h"
#include "lib/base/tables.h"
#include "uefi/file.h"

namespace board {
namespace {

using Bytes = std::vector<uint8_t>;

// Lets OpenFile close the file on each way out, the early returns of TRY included.
struct CloseFile {
  void operator()(EFI_FILE_PROTOCOL* file) const { file->Close(file); }
};
using OpenFile = std::unique_ptr<EFI_FILE_PROTOCOL, CloseFile>;

// A device on a path, and the rest of that path.
struct Location {
  EFI_HANDLE device;
  DevicePathView rest;
};

// LocateDevicePath moves rest past the nodes that the device's own path covers. What is left still
// points into the caller's path, so that path must outlive the Location.
std::optional<Location> Locate(const EFI_GUID& protocol, DevicePathView path) {
  const EFI_DEVICE_PATH_PROTOCOL* rest = path.raw();
  EFI_HANDLE device = nullptr;
  if (EFI_ERROR(gBS->LocateDevicePath(&protocol, &rest, &device))) return std::nullopt;
  return Location{device, *DevicePathView::Of(rest)};
}

// Copied, since a node may lie at an odd address and lack its terminator.
std::u16string FileNameIn(DeviceNodeView node) {
  // The division drops an odd last byte: 9 bytes of data give 4 characters.
  std::u16string name(node.data().size() / sizeof(char16_t), u'\0');
  std::memcpy(name.data(), node.data().data(), name.size() * sizeof(char16_t));
  // Going through c_str() ends the name at its first null, so the terminator doesn't become part
  // of it.
  return name.c_str();
}

ImageSource SourceAt(DevicePathView path, const Location& location) {
  ImageSource source;
  source.device = location.device;
  source.whole_path.assign(path.bytes().begin(), path.bytes().end());
  source.file_path.assign(location.rest.bytes().begin(), location.rest.bytes().end());
  if (path.Last().Is(MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP)) source.name = ImageNameOf(FileNameIn(path.Last()));
  return source;
}

Result<Bytes> ReadSection(EFI_FIRMWARE_VOLUME2_PROTOCOL& volume, const EFI_GUID& file, EFI_SECTION_TYPE type) {
  // Starts out null, which asks ReadSection to allocate the buffer. The bytes are copied out
  // before it is released on return.
  Owned<void> buffer;
  UINTN size = 0;
  UINT32 authentication = 0;
  TRY(volume.ReadSection(&volume, &file, type, 0, buffer.Out(), &size, &authentication));
  const auto* first = static_cast<const uint8_t*>(buffer.Get());
  return Bytes(first, first + size);
}

Result<void> ReadFromVolume(const Location& location, ImageSource& source) {
  const auto* node = location.rest.First().As<MEDIA_FW_VOL_FILEPATH_DEVICE_PATH>();
  if (node == nullptr) return Error(EFI_NOT_FOUND);
  const EFI_GUID name = node->FvFileName;
  auto* volume = ProtocolOn<EFI_FIRMWARE_VOLUME2_PROTOCOL>(location.device);
  // The board's own volume can lend the bytes, and knows more about them.
  if (FirmwareVolume* own = FirmwareVolume::Behind(volume)) return own->LendImage(name, source);
  source.owned = TRY(ReadSection(*volume, name, EFI_SECTION_PE32));
  return {};
}

// Opens each node's name relative to what the node before it opened, so a directory node and then
// a file node work like one joined path. With no nodes left, the result is the volume's root.
Result<OpenFile> OpenAlong(const Location& location) {
  auto* file_system = ProtocolOn<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL>(location.device);
  EFI_FILE_PROTOCOL* opened = nullptr;
  TRY(file_system->OpenVolume(file_system, &opened));
  OpenFile file(opened);
  for (const DeviceNodeView node : location.rest) {
    if (!node.Is(MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP)) return Error(EFI_NOT_FOUND);
    TRY(file->Open(file.get(), &opened, FileNameIn(node).c_str(), EFI_FILE_MODE_READ, 0));
    // Closes the parent, which had to stay open until its child was.
    file.reset(opened);
  }
  return file;
}

Result<void> ReadFromFileSystem(const Location& location, ImageSource& source) {
  const OpenFile file = TRY(OpenAlong(location));
  UINTN size = 0;
  // A call without a buffer is there to learn the size, so even a success counts as a failure
  // here.
  if (file->GetInfo(file.get(), &EFI_FILE_INFO_ID, &size, nullptr) != EFI_BUFFER_TOO_SMALL)
    return Error(EFI_DEVICE_ERROR);
  // Whole structures rather than bytes keep the buffer aligned, and adding one rounds up to leave
  // room for the file name at the end: a size of two and a half structures gets three.
  std::vector<EFI_FILE_INFO> info(size / sizeof(EFI_FILE_INFO) + 1);
  TRY(file->GetInfo(file.get(), &EFI_FILE_INFO_ID, &size, info.data()));
  if ((info[0].Attribute & EFI_FILE_DIRECTORY) != 0) return Error(EFI_NOT_FOUND);
  // Checked before the resize, so that a huge size in the file's information isn't allocated.
  if (info[0].FileSize > kRamSize) return Error(EFI_OUT_OF_RESOURCES);

  size = info[0].FileSize;
  source.owned.resize(size);
  if (size != 0) TRY(file->Read(file.get(), &size, source.owned.data()));
  // Read sets size to what it delivered, which may be less than was asked for.
  source.owned.resize(size);
  return {};
}

template <typename Loader, bool kBootPolicy>
Result<void> ReadFromLoader(const Location& location, ImageSource& source) {
  auto* loader = ProtocolOn<Loader>(location.device);
  UINTN size = 0;
  const EFI_STATUS status = loader->LoadFile(loader, location.rest.raw(), kBootPolicy, &size, nullptr);
  // Only EFI_BUFFER_TOO_SMALL comes with a size to go on. A success without a buffer has delivered
  // nothing, so it turns into EFI_NOT_FOUND.
  if (status != EFI_BUFFER_TOO_SMALL) return Error(EFI_ERROR(status) ? status : EFI_NOT_FOUND);
  if (size > kRamSize) return Error(EFI_OUT_OF_RESOURCES);
  source.owned.resize(size);
  TRY(loader->LoadFile(loader, location.rest.raw(), kBootPolicy, &size, source.owned.data()));
  source.owned.resize(size);
  return {};
}

struct Reader {
  const EFI_GUID& protocol;
  Result<void> (*read)(const Location&, ImageSource&);
  // Empty suits both policies, as value_or then compares boot_policy with itself. Otherwise the
  // reader is passed over unless the caller's policy is the same.
  std::optional<bool> only_under_boot_policy;
};

// In the order in which the standard tries them.
constexpr Reader kReaders[] = {
    {EFI_FIRMWARE_VOLUME2_PROTOCOL_GUID, ReadFromVolume, std::nullopt},
    {EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, ReadFromFileSystem, std::nullopt},
    {EFI_LOAD_FILE2_PROTOCOL_GUID, ReadFromLoader<EFI_LOAD_FILE2_PROTOCOL, false>, false},
    {EFI_LOAD_FILE_PROTOCOL_GUID, ReadFromLoader<EFI_LOAD_FILE_PROTOCOL, false>, false},
    {EFI_LOAD_FILE_PROTOCOL_GUID, ReadFromLoader<EFI_LOAD_FILE_PROTOCOL, true>, true},
};

}  // namespace

Result<ImageSource> SourceInMemory(std::span<const uint8_t> bytes, const EFI_DEVICE_PATH_PROTOCOL* raw_path) {
  ImageSource source;
  if (raw_path != nullptr) {
    const DevicePathView path = TRY(DevicePathView::Of(raw_path));
    // If no device matches, the device stays null and the whole path serves as the file path.
    source = SourceAt(path, Locate(EFI_DEVICE_PATH_PROTOCOL_GUID, path).value_or(Location{nullptr, path}));
  }
  // Not copied, so the caller's bytes must outlive the source. Set last, because SourceAt replaces
  // the whole structure.
  source.borrowed = bytes;
  return source;
}

Result<ImageSource> SourceAtPath(const EFI_DEVICE_PATH_PROTOCOL* raw_path, bool boot_policy) {
  if (raw_path == nullptr) return Error(EFI_NOT_FOUND);
  const DevicePathView path = TRY(DevicePathView::Of(raw_path));
  EFI_STATUS failure = EFI_NOT_FOUND;
  for (const Reader& reader : kReaders) {
    const std::optional<Location> location = Locate(reader.protocol, path);
    if (!location || reader.only_under_boot_policy.value_or(boot_policy) != boot_policy) continue;
    ImageSource source = SourceAt(path, *location);
    const Result<void> read = reader.read(*location, source);
    if (read) return source;
    // The last reader that found a device decides the error; EFI_NOT_FOUND remains if none did.
    failure = read.Status();
  }
  return Error(failure);
}

std::string ImageNameOf(std::u16string_view file_name) {
  // Without a separator find_last_of gives npos, and adding one wraps to 0, so nothing is removed.
  file_name.remove_prefix(file_name.find_last_of(u"\\/") + 1);
  std::string name;
  // Only the last extension goes: "a.b.efi" gives "a.b".
  for (const char16_t character : file_name.substr(0, file_name.rfind(u'.'))) {
    name += character >= u' ' && character <= u'~' && character != u'"' ? static_cast<char>(character) : '_';
  }
  return name;
}

}  // namespace board

#include "bootvane/maintenance/file_lists.h"

#include "bootvane/devices/connect.h"
#include "lib/base/format.h"
#include "lib/base/path.h"
#include "lib/base/text.h"
#include "lib/services/file.h"
#include "lib/services/protocol.h"
#include "uefi/block_io.h"

namespace bootvane {
namespace {

using Kind = FileEntry::Kind;

constexpr size_t kLongestDeviceLabel = 239;

// A drive learns of a change of its medium by being read.
Result<void> ProbeRemovableMedia() {
  for (EFI_HANDLE handle : TRY(HandlesWith(EFI_BLOCK_IO_PROTOCOL_GUID))) {
    auto* disk = FindProtocol<EFI_BLOCK_IO_PROTOCOL>(handle);
    if (disk == nullptr || !disk->Media->RemovableMedia) continue;
    Bytes block = TRY(Bytes::WithSize(disk->Media->BlockSize));
    disk->ReadBlocks(disk, disk->Media->MediaId, 0, block.size(), block.data());
  }
  return {};
}

Result<String> TextOfDevice(EFI_HANDLE device) { return PathToDisplayText(DevPathOfHandle(device).ValueOr({})); }

Result<String> ReadVolumeLabel(FileRef root) {
  const Result<Bytes> info = root.RawInfo(EFI_FILE_SYSTEM_VOLUME_LABEL_ID);
  if (!info) return String::Copy(u"NO FILE SYSTEM INFO");
  String label = TRY(StringFromBytes(*info));
  if (label.empty()) TRY(label.Assign(u"NO VOLUME LABEL"));
  return label;
}

bool IsEfiImageName(TextView name) {
  for (; !name.empty(); name.remove_prefix(1)) {
    if (StartsWithNoCase(name, u".efi")) return true;
  }
  return false;
}

Result<String> BmmJoinFileName(TextView directory, TextView name) {
  String path = TRY(String::Join({directory, u"\\", name}));
  PathNormalize(path);
  if (path.size() > 1 && path.back() == u'\\') path.Truncate(path.size() - 1);
  return path;
}

}  // namespace

Result<DevicePath> FileEntry::Path() const {
  return kind == Kind::kLoadFileDevice ? DevPathDuplicate(TRY(DevPathOfHandle(device))) : DevPathForFile(device, name);
}

Result<Vector<FileEntry>> BmmFindFileSystems() {
  TRY(ProbeRemovableMedia());
  Vector<FileEntry> entries;
  for (EFI_HANDLE device : TRY(HandlesWith(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID))) {
    const Result<File> root = File::OpenVolume(device);
    if (!root) continue;
    String label = TRY(Format(u"%s, [%s]", TRY(ReadVolumeLabel(*root)), TRY(TextOfDevice(device))));
    TRY(entries.Append({Kind::kDirectory, device, TRY(String::Copy(u"\\")), std::move(label)}));
  }
  for (EFI_HANDLE device : TRY(HandlesWith(EFI_LOAD_FILE_PROTOCOL_GUID))) {
    String name = TRY(TextOfDevice(device));
    String label = TRY(Format(u"Load File [%s]", name));
    TRY(entries.Append({Kind::kLoadFileDevice, device, std::move(name), std::move(label)}));
  }
  for (FileEntry& entry : entries) entry.label.Truncate(kLongestDeviceLabel);
  return entries;
}

Result<Vector<FileEntry>> BmmListDirectory(const FileEntry& directory) {
  const File root = TRY(File::OpenVolume(directory.device));
  const File opened = TRY(root.Open(directory.name.CStr()));
  if (!TRY(opened.Info()).IsDirectory()) return Error(EFI_INVALID_PARAMETER);

  Vector<FileEntry> entries;
  size_t directories = 0;
  // What can be read of a damaged directory is still of use.
  while (const std::optional<FileInfo> info = opened.NextEntry().ValueOr(std::nullopt)) {
    const bool is_directory = info->IsDirectory();
    if (!is_directory && !IsEfiImageName(info->Name())) continue;
    String name = TRY(BmmJoinFileName(directory.name, info->Name()));
    String label = TRY(Format(is_directory ? TextView(u"<%s>") : u"%s", info->Name()));
    TRY(entries.Insert(
        is_directory ? directories++ : entries.size(),
        {is_directory ? Kind::kDirectory : Kind::kFile, directory.device, std::move(name), std::move(label)}));
  }
  return entries;
}

}  // namespace bootvane

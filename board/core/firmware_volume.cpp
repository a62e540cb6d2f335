/*
 * Builds the contents of volume files on demand from mapped host files and serves them through
 * EFI_FIRMWARE_VOLUME2_PROTOCOL. The constructor drops files whose stored header doesn't match and
 * fills in the protocol table; PowerOn() then puts that table on a handle. Reads go through Find()
 * to a VolumeFile, which SectionsOf() turns into sections. Those are measured by SizeOf(), joined
 * by ContentsOf() and handed over by Deliver(). SizeOf() and ContentsOf() must agree on headers
 * and padding, because callers learn the size from one and the bytes from the other.
 */
#include "board/core/firmware_volume.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "board/core/decline.h"
#include "board/core/file_bytes.h"
#include "board/core/images.h"
#include "board/core/report.h"
#include "lib/base/bytes.h"
#include "lib/base/tables.h"

namespace board {
namespace {

constexpr EFI_GUID kVolumeName = "c3a1e5d2-7b64-4f0e-9a57-2d81b6f40c19"_guid;
// Its first field gives way to the number of the file.
constexpr EFI_GUID kAddedFileName = "00000000-52f9-4b3d-8e6a-91c47d0b35e8"_guid;

// Must be a power of two, since SectionStart() rounds with a mask.
constexpr size_t kSectionAlignment = 4;
// The largest 24-bit value. In the short size field it says that the real size is in the next 32
// bits.
constexpr uint32_t kExtendedSizeFollows = 0xFFFFFF;

// Packed, because the nodes of a device path follow each other without gaps: the end node must
// start right where the length of the first one says.
struct [[gnu::packed]] VolumePath {
  MEDIA_FW_VOL_DEVICE_PATH volume{{MEDIA_DEVICE_PATH, MEDIA_PIWG_FW_VOL_DP, {sizeof(volume), 0}}, kVolumeName};
  EFI_DEVICE_PATH_PROTOCOL end = kEndEntireNode;
};
// Has static storage because the address itself is installed as the interface and must outlive the
// handle.
VolumePath gVolumePath;

struct Section {
  EFI_SECTION_TYPE type;
  ByteSpan bytes;
  bool has_header = true;

  // A header is 24 bits of size and the type, and then 32 bits of size if those aren't enough.
  bool IsLarge() const { return sizeof(uint32_t) + bytes.size() >= kExtendedSizeFollows; }
  // Gives 4, 8 or 0. With 0xFFFFFA bytes of data, the short header makes 0xFFFFFE and still fits.
  // One byte more would make 0xFFFFFF, which is the mark itself, so the header grows to 8 bytes.
  size_t HeaderSize() const { return has_header ? (IsLarge() ? 2 : 1) * sizeof(uint32_t) : 0; }
  size_t Size() const { return HeaderSize() + bytes.size(); }
};

// The image comes first, then the raw sections in their order. The spans borrow the mapped files,
// so the result must not outlive `file`.
std::vector<Section> SectionsOf(const VolumeFile& file) {
  std::vector<Section> sections;
  if (file.image) sections.push_back({EFI_SECTION_PE32, file.image->bytes()});
  // A raw file is nothing but its data.
  const bool has_headers = file.type != EFI_FV_FILETYPE_RAW;
  for (const MappedFile& raw : file.raw_sections) sections.push_back({EFI_SECTION_RAW, raw.bytes(), has_headers});
  return sections;
}

// Rounds up to the alignment: 5 becomes (5 + 3) & -4 = 8, and 8 stays 8.
size_t SectionStart(size_t end_of_previous) { return (end_of_previous + kSectionAlignment - 1) & -kSectionAlignment; }

// Gets the size without copying the data. Padding counts before a section but not after the last
// one: sections of 13 and 6 bytes give SectionStart(13) + 6 = 22.
size_t SizeOf(const VolumeFile& file) {
  size_t size = 0;
  for (const Section& section : SectionsOf(file)) size = SectionStart(size) + section.Size();
  return size;
}

// Gives each section's header and bytes to `take`, in order. In the contents, each section starts at a multiple of
// kSectionAlignment.
void ForEachSection(const VolumeFile& file, auto take) {
  for (const Section& section : SectionsOf(file)) {
    const auto size = static_cast<uint32_t>(section.Size());
    // The low 24 bits hold the size and the top byte the type: type 0x10 with 12 bytes of data has
    // size 16, which gives 0x10000010. The cap takes effect just when the section is large, and
    // the second word is then part of the header too.
    const uint32_t header[] = {std::min(size, kExtendedSizeFollows) | uint32_t{section.type} << 24, size};
    // The header lies in a local array, so `take` must use or copy it before it returns.
    take(BytesOf(header).first(section.HeaderSize()), section.bytes);
  }
}

std::vector<uint8_t> ContentsOf(const VolumeFile& file) {
  std::vector<uint8_t> contents;
  ForEachSection(file, [&](ByteSpan header, ByteSpan bytes) {
    // Fills the gap with zeros, which SumOfContents() relies on when it leaves padding out.
    contents.resize(SectionStart(contents.size()));
    contents.insert(contents.end(), header.begin(), header.end());
    contents.insert(contents.end(), bytes.begin(), bytes.end());
  });
  return contents;
}

// The start value makes the total a uint8_t, so it wraps modulo 256 at each step, as the checksums
// need.
uint8_t Sum(ByteSpan bytes) { return std::accumulate(bytes.begin(), bytes.end(), uint8_t{0}); }

// That of ContentsOf(), whose padding adds nothing, without the copy of each image.
uint8_t SumOfContents(const VolumeFile& file) {
  uint8_t sum = 0;
  ForEachSection(file, [&](ByteSpan header, ByteSpan bytes) { sum += Sum(header) + Sum(bytes); });
  return sum;
}

// Why the file fails the checks that its header asks for, or null. The header must be one of this file, and its
// checksum is always there; the data's only with FFS_ATTRIB_CHECKSUM.
const char* IntegrityFault(const VolumeFile& file) {
  if (!file.header) return nullptr;
  const Result<EFI_FFS_FILE_HEADER> read = RecordAt<EFI_FFS_FILE_HEADER>(file.header->bytes(), 0);
  // The size must match exactly, so trailing bytes count as damage too.
  if (!read || file.header->bytes().size() != sizeof(*read)) return "its header is damaged";
  EFI_FFS_FILE_HEADER header = *read;
  // The header checksum is taken with the data checksum and the state as zero. Both are cleared
  // before the sum, and the data checksum is kept for the last check.
  const uint8_t data_checksum = std::exchange(header.IntegrityCheck.File, 0);
  header.State = 0;
  // The checksum byte is part of the sum and brings it to zero: if the other bytes add up to 0x5A,
  // it has to be 0xA6.
  if (Sum(BytesOf(header)) != 0) return "its header checksum is wrong";
  // The stored size counts the header as well. With 22 bytes of contents it is 24 + 22 = 46,
  // stored as 0x2E, 0, 0.
  const size_t size = sizeof(header) + SizeOf(file);
  const uint32_t stored_size = header.Size[0] | header.Size[1] << 8 | header.Size[2] << 16;
  if (header.Name != file.guid || header.Type != file.type || stored_size != size) {
    return "its header is that of another file";
  }
  if ((header.Attributes & FFS_ATTRIB_CHECKSUM) == 0) return nullptr;
  // The cast is needed because the addition is done in int: 0xF0 + 0x10 is 0x100 there, and zero
  // only as a byte.
  if (static_cast<uint8_t>(SumOfContents(file) + data_checksum) != 0) return "its data checksum is wrong";
  return nullptr;
}

// Into new pool if *buffer is null, else as much as fits.
EFI_STATUS Deliver(ByteSpan bytes, void** buffer, UINTN* size) {
  // *size is read only if the caller brought a buffer; otherwise it may be uninitialized.
  const size_t room = *buffer != nullptr ? *size : bytes.size();
  if (*buffer == nullptr) *buffer = AllocateForCaller(room);
  if (*buffer == nullptr) return EFI_OUT_OF_RESOURCES;
  std::copy_n(bytes.begin(), std::min(room, bytes.size()), static_cast<uint8_t*>(*buffer));
  *size = bytes.size();
  // Compares with `room`, as *size already holds the full size by now. With room for 16 of 40
  // bytes, the caller gets 16 bytes, the size 40 and the warning.
  return room < bytes.size() ? EFI_WARN_BUFFER_TOO_SMALL : EFI_SUCCESS;
}

}  // namespace

FirmwareVolume::FirmwareVolume(std::vector<VolumeFile> files) : files_(std::move(files)) {
  // Happens before the protocol is installed, so no caller sees an index or a pointer that this
  // shifts. Files without a stored header stay.
  std::erase_if(files_, [](const VolumeFile& file) {
    const char* fault = IntegrityFault(file);
    if (fault != nullptr) ReportSkippedFile(file.name, fault);
    return fault != nullptr;
  });
  protocol_.GetVolumeAttributes = Member<&FirmwareVolume::GetVolumeAttributes>::Call;
  protocol_.ReadFile = Member<&FirmwareVolume::ReadFile>::Call;
  protocol_.ReadSection = Member<&FirmwareVolume::ReadSection>::Call;
  protocol_.GetNextFile = Member<&FirmwareVolume::GetNextFile>::Call;
  // Callers allocate this many bytes for the key of GetNextFile(), which copies a size_t in and
  // out.
  protocol_.KeySize = sizeof(size_t);
  Decline<EFI_WRITE_PROTECTED>(protocol_.WriteFile);
  Decline<EFI_ACCESS_DENIED>(protocol_.SetVolumeAttributes);
  Decline(protocol_.GetInfo, protocol_.SetInfo);
}

void FirmwareVolume::PowerOn() {
  // A null handle asks for a new one. The token of an earlier power-on would no longer name a
  // handle.
  handle_ = nullptr;
  // Both go on one handle, because LoadFromVolume() builds the path of a file from the device path
  // on the volume's handle.
  ASSERT_EFI_ERROR(gBS->InstallMultipleProtocolInterfaces(&handle_, &EFI_DEVICE_PATH_PROTOCOL_GUID, &gVolumePath,
                                                          &EFI_FIRMWARE_VOLUME2_PROTOCOL_GUID, protocol_.get(),
                                                          nullptr));
}

// The first match wins. The pointer goes into files_, so AddImage() may invalidate it.
const VolumeFile* FirmwareVolume::FindByName(std::string_view name) const {
  const auto found = std::ranges::find(files_, name, &VolumeFile::name);
  return found == files_.end() ? nullptr : &*found;
}

EFI_GUID FirmwareVolume::AddImage(MappedFile image, EFI_FV_FILETYPE type) {
  EFI_GUID guid = kAddedFileName;
  // The count is unique among added files, since nothing is erased after the constructor.
  // Appending also keeps the keys of running GetNextFile() searches valid.
  guid.Data1 = static_cast<UINT32>(files_.size());
  // Has to come before the image is moved from.
  std::string name = ImageNameOf(image.path().filename().u16string());
  files_.push_back({guid, type, std::move(name), std::move(image), {}, std::nullopt});
  return guid;
}

// The address of the ReadFile thunk identifies the table. The cast to the type with `owner` is
// valid only after that comparison, and `protocol` must not be null.
FirmwareVolume* FirmwareVolume::Behind(EFI_FIRMWARE_VOLUME2_PROTOCOL* protocol) {
  const decltype(protocol->ReadFile) own_member = Member<&FirmwareVolume::ReadFile>::Call;
  return protocol->ReadFile == own_member ? static_cast<decltype(protocol_)*>(protocol)->owner : nullptr;
}

Result<void> FirmwareVolume::LendImage(const EFI_GUID& guid, ImageSource& source) const {
  const VolumeFile* file = TRY(Find(&guid));
  // A file with raw sections alone counts as not found, and `source` is left untouched.
  if (!file->image) return Error(EFI_NOT_FOUND);
  source.name = file->name;
  source.borrowed = file->image->bytes();
  source.host_path = file->image->path();
  return {};
}

// Rejects a null GUID on behalf of ReadFile() and ReadSection(). The pointer it returns lasts
// until files_ grows.
Result<const VolumeFile*> FirmwareVolume::Find(const EFI_GUID* guid) const {
  if (guid == nullptr) return Error(EFI_INVALID_PARAMETER);
  // The GUID may lie in a device path, at any address.
  const auto is_wanted = [=](const VolumeFile& file) { return std::memcmp(&file.guid, guid, sizeof(*guid)) == 0; };
  const auto found = std::ranges::find_if(files_, is_wanted);
  if (found == files_.end()) return Error(EFI_NOT_FOUND);
  return &*found;
}

EFI_STATUS FirmwareVolume::GetVolumeAttributes(EFI_FV_ATTRIBUTES* attributes) {
  if (attributes == nullptr) return EFI_INVALID_PARAMETER;
  *attributes = EFI_FV2_READ_ENABLE_CAP | EFI_FV2_READ_STATUS;
  return EFI_SUCCESS;
}

EFI_STATUS FirmwareVolume::ReadFile(const EFI_GUID* guid, void** buffer, UINTN* size, EFI_FV_FILETYPE* type,
                                    EFI_FV_FILE_ATTRIBUTES* attributes, UINT32* authentication) {
  if (size == nullptr || type == nullptr || attributes == nullptr || authentication == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  const VolumeFile* file = TRY(Find(guid));
  *type = file->type;
  *attributes = 0;
  *authentication = 0;
  // A null `buffer` asks for the size and type alone, while a null *buffer asks for an allocation.
  // The other outputs are already set, so they hold even if the data is cut short.
  if (buffer != nullptr) return Deliver(ContentsOf(*file), buffer, size);
  *size = SizeOf(*file);
  return EFI_SUCCESS;
}

EFI_STATUS FirmwareVolume::ReadSection(const EFI_GUID* guid, EFI_SECTION_TYPE type, UINTN instance, void** buffer,
                                       UINTN* size, UINT32* authentication) {
  if (buffer == nullptr || size == nullptr || authentication == nullptr) return EFI_INVALID_PARAMETER;
  const VolumeFile* file = TRY(Find(guid));
  *authentication = 0;
  // Gives the sections with headers and padding, and ignores `instance`. The loop below gives the
  // bare data of one section.
  if (type == EFI_SECTION_ALL) return Deliver(ContentsOf(*file), buffer, size);
  for (const Section& section : SectionsOf(*file)) {
    // `instance` counts down only on sections of the wanted type. For instance 1 of two raw
    // sections, the first lowers it to 0 and the second is delivered.
    if (section.type == type && instance-- == 0) return Deliver(section.bytes, buffer, size);
  }
  return EFI_NOT_FOUND;
}

// The key is the index of the next file to look at.
EFI_STATUS FirmwareVolume::GetNextFile(void* key, EFI_FV_FILETYPE* type, EFI_GUID* guid,
                                       EFI_FV_FILE_ATTRIBUTES* attributes, UINTN* size) {
  if (!key || !type || !guid || !attributes || !size) return EFI_INVALID_PARAMETER;
  size_t index = 0;
  // Copied because the caller's key may not be aligned for a size_t.
  std::memcpy(&index, key, sizeof(index));
  while (index < files_.size()) {
    const VolumeFile& file = files_[index++];
    // *type is the filter on entry and the type found on return, so a caller that wants every type
    // must set it again before each call.
    if (*type != EFI_FV_FILETYPE_ALL && *type != file.type) continue;
    // Stored only on a match. With types A, B, A and a search for A, the key goes from 0 to 1 to
    // 3, and the next call leaves it at 3 and finds nothing.
    std::memcpy(key, &index, sizeof(index));
    *type = file.type;
    *guid = file.guid;
    *attributes = 0;
    *size = SizeOf(file);
    return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}

Result<EFI_HANDLE> LoadFromVolume(EFI_HANDLE volume, const EFI_GUID& guid) {
  auto node = MakeNode<MEDIA_FW_VOL_FILEPATH_DEVICE_PATH>();
  node.FvFileName = guid;
  const DevicePath path = TRY(DevPathAppendNode(TRY(DevPathOfHandle(volume)), node));
  EFI_HANDLE image = nullptr;
  // There is no source buffer, so LoadImage has to get the image through the device path.
  TRY(gBS->LoadImage(false, BoardImageHandle(), path.raw(), nullptr, 0, &image));
  return image;
}

}  // namespace board

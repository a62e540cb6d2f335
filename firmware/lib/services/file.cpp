#include "lib/services/file.h"

#include "lib/base/probe.h"
#include "lib/services/protocol.h"

namespace {

// Room for most names, so that one call is enough.
constexpr size_t kUsualInfoSize = SIZE_OF_EFI_FILE_INFO + 64 * sizeof(CHAR16);

Result<FileInfo> JoinInfo(ByteSpan fixed_fields, TextView name) {
  Bytes record;
  TRY(AppendBytes(record, fixed_fields, name, u'\0'));
  return FileInfo::Parse(std::move(record));
}

}  // namespace

Result<FileInfo> FileInfo::Parse(Bytes record) {
  ByteReader reader(record);
  if (!reader.Skip(SIZE_OF_EFI_FILE_INFO)) return Error(EFI_VOLUME_CORRUPTED);
  while (reader.Peek<CHAR16>().ValueOr(0) != 0) TRY(reader.Skip(sizeof(CHAR16)));
  if (!reader.Skip(sizeof(CHAR16))) return Error(EFI_VOLUME_CORRUPTED);

  const size_t size = reader.Position();
  TRY(record.Reserve(sizeof(EFI_FILE_INFO)));
  FileInfo info(std::move(record));
  info->Size = size;
  return info;
}

Result<FileInfo> FileInfo::Create(TextView name) {
  constexpr UINT8 kZeros[SIZE_OF_EFI_FILE_INFO] = {};
  return JoinInfo(kZeros, name);
}

Result<FileInfo> FileInfo::WithName(TextView name) const {
  return JoinInfo(record_.Span().first(SIZE_OF_EFI_FILE_INFO), name);
}

Result<File> FileRef::Open(const CHAR16* name, UINT64 mode, UINT64 attributes) const {
  EFI_FILE_PROTOCOL* opened = nullptr;
  TRY(file_->Open(file_, &opened, name, mode, attributes));
  return File(opened);
}

Result<size_t> FileRef::Read(MutableByteSpan buffer) const {
  UINTN size = buffer.size();
  TRY(file_->Read(file_, &size, buffer.data()));
  if (size > buffer.size()) return Error(EFI_DEVICE_ERROR);
  return size;
}

Result<void> FileRef::ReadExactly(MutableByteSpan buffer) const {
  while (!buffer.empty()) {
    const size_t count = TRY(Read(buffer));
    if (count == 0) return Error(EFI_END_OF_FILE);
    buffer = buffer.subspan(count);
  }
  return {};
}

Result<Bytes> FileRef::ReadAll() const {
  // A read that falls short is an error, so nobody sees the block's old contents.
  Bytes contents = TRY(Bytes::ForOverwrite(TRY(Info())->FileSize));
  TRY(Seek(0));
  TRY(ReadExactly(contents));
  return contents;
}

Result<void> FileRef::Write(ByteSpan bytes) const {
  if (bytes.empty()) return {};
  UINTN size = bytes.size();
  TRY(file_->Write(file_, &size, bytes.data()));
  if (size < bytes.size()) return Error(EFI_DEVICE_ERROR);
  return {};
}

Result<UINT64> FileRef::Tell() const {
  UINT64 position = 0;
  TRY(file_->GetPosition(file_, &position));
  return position;
}

Result<Bytes> FileRef::RawInfo(const EFI_GUID& kind) const {
  return ProbeAndFetch([&](UINTN* size, UINT8* buffer) { return file_->GetInfo(file_, &kind, size, buffer); },
                       kUsualInfoSize);
}

Result<FileInfo> FileRef::Info() const { return FileInfo::Parse(TRY(RawInfo(EFI_FILE_INFO_ID))); }

Result<void> FileRef::SetInfo(const FileInfo& info) const {
  return file_->SetInfo(file_, &EFI_FILE_INFO_ID, info->Size, info.Get());
}

Result<std::optional<FileInfo>> FileRef::NextEntry() const {
  Bytes record =
      TRY(ProbeAndFetch([&](UINTN* size, UINT8* buffer) { return file_->Read(file_, size, buffer); }, kUsualInfoSize));
  if (record.empty()) return std::nullopt;
  return TRY(FileInfo::Parse(std::move(record)));
}

Result<File> File::OpenVolume(EFI_HANDLE device) {
  auto* file_system = TRY(HandleProtocol<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL>(device));
  EFI_FILE_PROTOCOL* root = nullptr;
  TRY(file_system->OpenVolume(file_system, &root));
  return File(root);
}

Result<void> File::Close() {
  EFI_FILE_PROTOCOL* file = Release();
  return file != nullptr ? file->Close(file) : EFI_SUCCESS;
}

Result<void> File::Delete() {
  EFI_FILE_PROTOCOL* file = Release();
  const EFI_STATUS status = file->Delete(file);
  if (status != EFI_SUCCESS) return Error(status);
  return {};
}

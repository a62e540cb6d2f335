#include "shell/commands/files/volume_info.h"

#include "lib/base/memory.h"

namespace shell::level2 {

Result<VolumeInfo> VolumeInfo::Read(FileRef file) {
  const Bytes record = TRY(file.RawInfo(EFI_FILE_SYSTEM_INFO_ID));
  ByteReader reader(record);
  VolumeInfo info = {};
  MemCopy(&info.fields, TRY(reader.ReadBytes(SIZE_OF_EFI_FILE_SYSTEM_INFO)).data(), SIZE_OF_EFI_FILE_SYSTEM_INFO);
  info.label = TRY(StringFromBytes(reader.Rest()));
  return info;
}

Result<UINT64> FreeSpace(FileRef file) {
  const Bytes record = TRY(file.RawInfo(EFI_FILE_SYSTEM_INFO_ID));
  return ReadAt<UINT64>(record, offsetof(EFI_FILE_SYSTEM_INFO, FreeSpace));
}

Result<void> VolumeInfo::Write(FileRef file) const {
  Bytes record;
  TRY(AppendBytes(record, BytesOf(fields).first(SIZE_OF_EFI_FILE_SYSTEM_INFO), label, u'\0'));
  WriteAt(record, offsetof(EFI_FILE_SYSTEM_INFO, Size), UINT64{record.size()});
  return file.Get()->SetInfo(file.Get(), &EFI_FILE_SYSTEM_INFO_ID, record.size(), record.data());
}

}  // namespace shell::level2

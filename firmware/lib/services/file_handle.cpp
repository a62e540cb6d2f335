#include "lib/services/file_handle.h"

namespace {

Result<FileRef> Present(FileRef file) {
  if (!file) return Error(EFI_INVALID_PARAMETER);
  return file;
}

Result<FileInfo> InfoOr(FileRef file, EFI_STATUS failure) {
  Result<FileInfo> info = TRY(Present(file)).Info();
  if (!info) return Error(failure);
  return info;
}

bool IsRoot(const FileInfo& info) { return info.Name().empty(); }

Result<void> StrPrependGrowing(String& text, TextView prefix) { return text.Insert(0, prefix); }

// The path of a file or directory with a backslash at both ends.
Result<String> ClimbToRoot(File current) {
  String path;
  while (true) {
    TRY(StrPrependGrowing(path, u"\\"));
    const FileInfo info = TRY(InfoOr(current, EFI_OUT_OF_RESOURCES));
    if (IsRoot(info)) return path;
    TRY(StrPrependGrowing(path, info.Name()));
    current = TRY(current.Open(u".."));
  }
}

}  // namespace

Result<size_t> FileHandleReadBytes(FileRef file, MutableByteSpan buffer) { return TRY(Present(file)).Read(buffer); }

Result<size_t> FileHandleWriteBytes(FileRef file, ByteSpan bytes) {
  EFI_FILE_PROTOCOL* protocol = TRY(Present(file)).Get();
  UINTN size = bytes.size();
  TRY(protocol->Write(protocol, &size, bytes.data()));
  return size;
}

Result<void> FileHandleCloseFile(File file) {
  TRY(Present(file));
  return file.Close();
}

Result<void> FileHandleDeleteFile(File file) {
  TRY(Present(file));
  return file.Delete();
}

Result<void> FileHandleSeek(FileRef file, UINT64 position) { return TRY(Present(file)).Seek(position); }
Result<UINT64> FileHandleTell(FileRef file) { return TRY(Present(file)).Tell(); }
Result<void> FileHandleFlushFile(FileRef file) { return TRY(Present(file)).Flush(); }
Result<FileInfo> FileHandleQueryInfo(FileRef file) { return TRY(Present(file)).Info(); }
Result<void> FileHandleStoreInfo(FileRef file, const FileInfo& info) { return TRY(Present(file)).SetInfo(info); }

Result<UINT64> FileHandleQuerySize(FileRef file) { return TRY(InfoOr(file, EFI_DEVICE_ERROR))->FileSize; }

Result<void> FileHandleChangeSize(FileRef file, UINT64 size) {
  FileInfo info = TRY(InfoOr(file, EFI_DEVICE_ERROR));
  info->FileSize = size;
  return file.SetInfo(info);
}

Result<void> FileHandleTestDirectory(FileRef file) {
  if (!TRY(InfoOr(file, EFI_INVALID_PARAMETER)).IsDirectory()) return Error(EFI_NOT_FOUND);
  return {};
}

Result<FileInfo> FileHandleFirstEntry(FileRef directory) {
  TRY(FileHandleTestDirectory(directory));
  TRY(directory.Seek(0));
  std::optional<FileInfo> entry = TRY(directory.NextEntry());
  if (!entry) return Error(EFI_NOT_FOUND);
  return std::move(*entry);
}

Result<std::optional<FileInfo>> FileHandleNextEntry(FileRef directory) { return TRY(Present(directory)).NextEntry(); }

Result<String> FileHandleFullName(FileRef file) {
  const FileInfo info = TRY(InfoOr(file, EFI_OUT_OF_RESOURCES));
  // The root of a FAT volume has no "." entry.
  if (IsRoot(info)) return String::Copy(u"\\");
  String path = TRY(ClimbToRoot(TRY(file.Open(u"."))));
  if (!info.IsDirectory() && path.size() > 1) path.Truncate(path.size() - 1);
  return path;
}

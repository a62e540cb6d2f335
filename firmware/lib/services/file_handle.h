// Operations on a file that may be null, which gives EFI_INVALID_PARAMETER, and those that take several calls.
#pragma once

#include <optional>

#include "lib/services/file.h"

// Both return how many bytes the file system took or gave.
Result<size_t> FileHandleReadBytes(FileRef file, MutableByteSpan buffer);
Result<size_t> FileHandleWriteBytes(FileRef file, ByteSpan bytes);
Result<void> FileHandleCloseFile(File file);
Result<void> FileHandleDeleteFile(File file);
Result<void> FileHandleSeek(FileRef file, UINT64 position);
Result<UINT64> FileHandleTell(FileRef file);
Result<void> FileHandleFlushFile(FileRef file);
Result<FileInfo> FileHandleQueryInfo(FileRef file);
Result<void> FileHandleStoreInfo(FileRef file, const FileInfo& info);

// Both give EFI_DEVICE_ERROR when the file's information cannot be read.
Result<UINT64> FileHandleQuerySize(FileRef file);
Result<void> FileHandleChangeSize(FileRef file, UINT64 size);

// EFI_NOT_FOUND for a plain file, EFI_INVALID_PARAMETER when the information cannot be read.
Result<void> FileHandleTestDirectory(FileRef file);

// Starts a directory over. EFI_NOT_FOUND for a plain file or a directory without entries.
Result<FileInfo> FileHandleFirstEntry(FileRef directory);
// None at the end of the directory.
Result<std::optional<FileInfo>> FileHandleNextEntry(FileRef directory);

// The path from the root of the volume: "\", "\directory\" or "\directory\file".
Result<String> FileHandleFullName(FileRef file);

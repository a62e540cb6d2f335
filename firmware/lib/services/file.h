// An open file or directory, and its information record.
#pragma once

#include <optional>

#include "lib/base/bytes.h"
#include "lib/base/result.h"
#include "lib/base/string.h"
#include "uefi/file.h"

inline constexpr UINT64 kFileReadWrite = EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE;
inline constexpr UINT64 kFileCreate = kFileReadWrite | EFI_FILE_MODE_CREATE;

// An EFI_FILE_INFO that is known to be whole, with a terminated name.
class FileInfo {
 public:
  // EFI_VOLUME_CORRUPTED for a record that is cut short.
  static Result<FileInfo> Parse(Bytes record);
  static Result<FileInfo> Create(TextView name);

  const EFI_FILE_INFO* Get() const { return reinterpret_cast<const EFI_FILE_INFO*>(record_.data()); }
  const EFI_FILE_INFO* operator->() const { return Get(); }
  EFI_FILE_INFO* operator->() { return reinterpret_cast<EFI_FILE_INFO*>(record_.data()); }

  // A terminator follows the view.
  TextView Name() const { return reinterpret_cast<const CHAR16*>(record_.data() + SIZE_OF_EFI_FILE_INFO); }
  bool IsDirectory() const { return (Get()->Attribute & EFI_FILE_DIRECTORY) != 0; }
  bool IsReadOnly() const { return (Get()->Attribute & EFI_FILE_READ_ONLY) != 0; }
  // Whether this is a directory's "." or ".." entry.
  bool IsDotEntry() const { return Name() == u"." || Name() == u".."; }

  // A copy under another name; storing it renames the file.
  Result<FileInfo> WithName(TextView name) const;
  // Hands the record to a caller across the firmware boundary.
  [[nodiscard]] EFI_FILE_INFO* Release() { return reinterpret_cast<EFI_FILE_INFO*>(record_.Release()); }

 private:
  explicit FileInfo(Bytes record) : record_(std::move(record)) {}

  Bytes record_;
};

class File;

// A file that somebody else closes. Functions take this; a File converts to it.
class FileRef {
 public:
  constexpr FileRef(EFI_FILE_PROTOCOL* file = nullptr) : file_(file) {}

  EFI_FILE_PROTOCOL* Get() const { return file_; }
  explicit operator bool() const { return file_ != nullptr; }

  Result<File> Open(const CHAR16* name, UINT64 mode = EFI_FILE_MODE_READ, UINT64 attributes = 0) const;

  // How many bytes were read: 0 at the end of the file.
  Result<size_t> Read(MutableByteSpan buffer) const;
  // EFI_END_OF_FILE unless the buffer is filled.
  Result<void> ReadExactly(MutableByteSpan buffer) const;
  // The whole file, from its start.
  Result<Bytes> ReadAll() const;
  // A short write is a failure.
  Result<void> Write(ByteSpan bytes) const;
  Result<void> Flush() const { return file_->Flush(file_); }

  Result<void> Seek(UINT64 position) const { return file_->SetPosition(file_, position); }
  Result<UINT64> Tell() const;

  Result<FileInfo> Info() const;
  Result<void> SetInfo(const FileInfo& info) const;
  // An information record of any kind, as the file system gives it.
  Result<Bytes> RawInfo(const EFI_GUID& kind) const;
  // A directory's next entry, or none at its end.
  Result<std::optional<FileInfo>> NextEntry() const;

 protected:
  EFI_FILE_PROTOCOL* file_;
};

// The owner of an open file.
class File : public FileRef {
 public:
  // The root directory of the file system on a handle.
  static Result<File> OpenVolume(EFI_HANDLE device);

  constexpr File() = default;
  constexpr explicit File(EFI_FILE_PROTOCOL* file) : FileRef(file) {}
  File(File&& other) noexcept : FileRef(other.Release()) {}
  File& operator=(File&& other) noexcept {
    File taken(std::move(other));
    std::swap(file_, taken.file_);
    return *this;
  }
  ~File() { Ignore(Close()); }

  Result<void> Close();
  // Closes the file either way. Not deleting it is a failure, with the status EFI_WARN_DELETE_FAILURE.
  Result<void> Delete();
  [[nodiscard]] EFI_FILE_PROTOCOL* Release() { return std::exchange(file_, nullptr); }
};

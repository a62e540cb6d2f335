// Files by their shell names: relative to the current directory, behind a mapping, or special, such as "NUL".
#pragma once

#include "lib/base/list.h"
#include "lib/services/file.h"
#include "uefi/shell.h"

// A shell file handle is the file protocol itself.
inline FileRef FileOf(SHELL_FILE_HANDLE handle) { return static_cast<EFI_FILE_PROTOCOL*>(handle); }

// The owner of a file that the shell has opened, and must be told about when it closes.
class ShellFile : public FileRef {
 public:
  constexpr ShellFile() = default;
  explicit ShellFile(SHELL_FILE_HANDLE handle) : FileRef(FileOf(handle)) {}
  ShellFile(ShellFile&& other) noexcept : FileRef(other.Release()) {}
  ShellFile& operator=(ShellFile&& other) noexcept {
    ShellFile taken(std::move(other));
    std::swap(file_, taken.file_);
    return *this;
  }
  ~ShellFile() { Ignore(Close()); }

  Result<void> Close();
  // Closes the file either way. Not deleting it is a failure, with the status EFI_WARN_DELETE_FAILURE.
  Result<void> Delete();
  [[nodiscard]] EFI_FILE_PROTOCOL* Release() { return std::exchange(file_, nullptr); }
};

// With EFI_FILE_MODE_CREATE a missing file is made, with `attributes`, and so is its missing parent, but no directory
// above that; a file that exists keeps its contents and attributes. To write a whole file, see replace.h.
Result<ShellFile> ShellLibOpenFileByName(TextView name, UINT64 mode = EFI_FILE_MODE_READ, UINT64 attributes = 0);
Result<ShellFile> ShellLibOpenFileByDevicePath(const EFI_DEVICE_PATH_PROTOCOL* path, UINT64 mode = EFI_FILE_MODE_READ,
                                               UINT64 attributes = 0);
// Opens it if it exists.
Result<ShellFile> ShellLibCreateDirectory(TextView name);
// The name is no pattern.
Result<void> ShellLibDeleteFileByName(TextView name);

// These tests succeed for yes. The wrong kind of entry is EFI_NOT_FOUND; one that does not open gives that status.
Result<void> ShellLibIsDirectory(TextView name);  // also of "fs0:" and "fs0:\" when that is a mapping
Result<void> ShellLibIsFile(TextView name);
Result<void> ShellLibIsFileOnPath(TextView name);
Result<void> ShellLibFileExists(TextView pattern);

// The first file, never a directory, among: the name itself, the name in "cwd", the name in each directory of "path".
Result<String> ShellLibFindFileOnPath(TextView name);
// The same for the bare name, and then for the name with each of the extensions, such as ".NSH;.EFI".
Result<String> ShellLibFindFileOnPathExt(TextView name, TextView extensions);

// The owner of the files that patterns match:  for (EFI_SHELL_FILE_INFO& match : list) ...
class FileList {
 public:
  using View = ListView<&EFI_SHELL_FILE_INFO::Link>;

  constexpr FileList() = default;
  FileList(FileList&& other) noexcept : head_(std::exchange(other.head_, nullptr)) {}
  FileList& operator=(FileList&& other) noexcept {
    FileList taken(std::move(other));
    std::swap(head_, taken.head_);
    return *this;
  }
  ~FileList() { Ignore(ShellLibFreeFileList()); }

  // Both append the matches of a pattern, from which quotes are dropped, and list no file twice. No match is
  // EFI_NOT_FOUND. The first opens each match and leaves the outcome in its Status; the second opens none.
  Result<void> AddOpened(TextView pattern, UINT64 mode);
  Result<void> Add(TextView pattern);

  View::Iterator begin() const { return Matches().begin(); }
  View::Iterator end() const { return Matches().end(); }
  bool empty() const { return Matches().empty(); }
  // Counts them.
  size_t size() const;
  EFI_SHELL_FILE_INFO& front() const { return *Matches().First(); }

  // Closes and forgets them all, as the destructor does.
  Result<void> ShellLibFreeFileList();

 private:
  View Matches() const;
  Result<void> MakeHead();

  EFI_SHELL_FILE_INFO* head_ = nullptr;
};

Result<FileList> ShellLibOpenFileList(TextView pattern, UINT64 mode = EFI_FILE_MODE_READ);
// The matches with their information, and none of them open.
Result<FileList> FindMatches(TextView pattern);

inline bool IsDotEntry(const EFI_SHELL_FILE_INFO& match) {
  return ViewOf(match.FileName) == u"." || ViewOf(match.FileName) == u"..";
}

// Takes a match's open file out of its list, as it must be before it is deleted.
inline ShellFile TakeFile(EFI_SHELL_FILE_INFO& match) { return ShellFile(std::exchange(match.Handle, nullptr)); }

inline Result<FileInfo> ShellLibGetFileInfo(FileRef file) { return file.Info(); }
inline Result<void> ShellLibSetFileInfo(FileRef file, const FileInfo& info) { return file.SetInfo(info); }
inline Result<UINT64> ShellLibGetFileSize(FileRef file) { return TRY(file.Info())->FileSize; }
inline Result<size_t> ShellLibReadFile(FileRef file, MutableByteSpan buffer) { return file.Read(buffer); }
inline Result<void> ShellLibWriteFile(FileRef file, ByteSpan bytes) { return file.Write(bytes); }
inline Result<UINT64> ShellLibGetFilePosition(FileRef file) { return file.Tell(); }
inline Result<void> ShellLibSetFilePosition(FileRef file, UINT64 position) { return file.Seek(position); }
inline Result<void> ShellLibCloseFile(ShellFile& file) { return file.Close(); }
inline Result<void> ShellLibDeleteFile(ShellFile& file) { return file.Delete(); }

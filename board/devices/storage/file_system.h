// The simple file system and file protocols over a folder.
#pragma once

#include <memory>
#include <unordered_map>
#include <utility>

#include "board/devices/storage/folder.h"
#include "lib/base/served.h"

namespace board {

class FileSystem {
 public:
  explicit FileSystem(Folder& folder);
  FileSystem(const FileSystem&) = delete;
  FileSystem& operator=(const FileSystem&) = delete;
  ~FileSystem();

  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* protocol() { return protocol_.get(); }

  // For a loss of power, which takes the images and their pool with it.
  void ForgetOpenFiles();

 private:
  class File;

  // The return address of the call to Open or OpenVolume that is under way. The trampolines to the two read it first,
  // as the new protocol is pool of their caller.
  static const void* caller_;
  class Caller {
   public:
    explicit Caller(const void* address) : previous_(std::exchange(caller_, address)) {}
    Caller(const Caller&) = delete;
    ~Caller() { caller_ = previous_; }

   private:
    const void* previous_;
  };

  static EFI_STATUS EFIAPI OpenVolumeFromCaller(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* self, EFI_FILE_PROTOCOL** root);
  Result<void> OpenVolume(EFI_FILE_PROTOCOL** root);
  Result<EFI_FILE_PROTOCOL*> OpenFile(NodePtr node, bool writable);

  Folder& folder_;
  std::unordered_map<EFI_FILE_PROTOCOL*, std::unique_ptr<File>> files_;
  Served<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL, FileSystem> protocol_;
};

}  // namespace board

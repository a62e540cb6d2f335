// The simple file system and file protocols over a folder.
#pragma once

#include <memory>
#include <unordered_map>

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

  Result<void> OpenVolume(EFI_FILE_PROTOCOL** root);
  Result<EFI_FILE_PROTOCOL*> OpenFile(NodePtr node, bool writable);

  Folder& folder_;
  std::unordered_map<EFI_FILE_PROTOCOL*, std::unique_ptr<File>> files_;
  Served<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL, FileSystem> protocol_;
};

}  // namespace board

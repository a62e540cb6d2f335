// The file explorer: the user walks the file systems to an image, which is booted or made into a load option.
#pragma once

#include "bootvane/maintenance/file_lists.h"
#include "bootvane/maintenance/storage.h"
#include "lib/hii/setup_page.h"

namespace bootvane {

enum class FileExplorerMode : UINT8 { kBootFromFile, kAddBootOption, kAddDriverOption };

class FileExplorer final : public SetupPage {
 public:
  FileExplorer();

  // Starts at the list of file systems, and returns when the user is done or gives up.
  Result<void> Run(FileExplorerMode mode);

 private:
  // The storage only carries what the user types; nothing is kept in it.
  Result<void> Load(MutableByteSpan /*storage*/) override { return Error(EFI_NOT_FOUND); }
  Result<void> Commit(const Changes& changes) override;
  Result<EFI_BROWSER_ACTION_REQUEST> Callback(const BrowserEvent& event) override;

  Result<void> BmmBuildFileExplorerPage(Vector<FileEntry> entries);
  // The slot of an entry of the listing, and the entry of a question of one kind.
  size_t SlotOf(size_t index) const;
  std::optional<size_t> EntryOf(EFI_QUESTION_ID question, EFI_QUESTION_ID first_key) const;
  EFI_BROWSER_ACTION_REQUEST Open(size_t index);
  Result<void> Choose(const FileEntry& file, FeData& edited);

  FileExplorerMode mode_ = FileExplorerMode::kBootFromFile;
  Vector<FileEntry> entries_;
  // Where the listing's questions begin among the slots.
  size_t first_slot_ = 0;
  HiiStringPool labels_;
  // Empty until a file has been chosen for an option.
  DevicePath chosen_;
};

}  // namespace bootvane

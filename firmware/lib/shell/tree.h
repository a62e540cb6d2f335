// Walking a directory tree by handle. No name that is found is ever taken for a pattern, no failure for an empty
// directory, and one directory per level is open at a time.
#pragma once

#include "lib/shell/paths.h"
#include "lib/shell/recovery.h"

// A directory's entries in the volume's order, without "." and "..".
Result<Vector<FileInfo>> ListDirectory(FileRef directory);
Result<bool> IsDirectoryEmpty(FileRef directory);

// A file or directory that the walk has come to. It holds for one call of the visitor.
struct TreeEntry {
  // Through recovery's door (recovery.h): a file whole for reading, or seen to for what a writer means to do with it;
  // a directory as one.
  Result<File> OpenWhole(UINT64 mode = EFI_FILE_MODE_READ, Intent intent = Intent::kContents) const;

  TextView path;      // absolute, and terminated
  TextView relative;  // the end of that, below the top of the walk: empty, or such as "\sub\a.txt"
  const FileInfo& info;
  FileRef parent;  // a directory, and the terminated name that leads from it to the entry
  TextView name;
};

// The first failure that a visitor returns ends the walk.
class TreeVisitor {
 public:
  enum class Step { kDescend, kSkip };

  // Before what a directory holds. A file has nothing to descend into, so either step will do.
  virtual Result<Step> Enter(const TreeEntry& entry) = 0;
  // For every file, and every directory that was not skipped, after all that it holds. The walk no longer has it open.
  virtual Result<void> Leave(const TreeEntry& /*entry*/) { return {}; }
  // In place of Leave, for a directory that cannot be listed. Success passes over it.
  virtual Result<void> Unreadable(const TreeEntry& /*entry*/, EFI_STATUS status) { return Error(status); }

 protected:
  ~TreeVisitor() = default;
};

// Visits `top` and everything below it. Each directory is listed before its entries are visited, so the visitor may
// delete or add entries. A break is EFI_ABORTED; a top that does not exist, EFI_NOT_FOUND.
Result<void> WalkTree(const Location& top, TreeVisitor& visitor);

/*
 * Visits a tree depth first, with a loop over a stack of levels instead of recursion. A level
 * holds an open directory, its listing and how many entries were taken, while one path string
 * grows and shrinks with the stack. The visitor's answers decide whether the walk descends, passes
 * over a directory or ends.
 */
#include "lib/shell/tree.h"

#include "lib/base/text.h"
#include "lib/shell/binding.h"

namespace {

// No sound volume is as deep; a damaged one may have a directory that holds itself.
constexpr size_t kMaximumDepth = 1024;

// Keeps its levels in the pool, since the firmware's stack is small.
class Walk {
 public:
  Walk(const Location& top, TreeVisitor& visitor) : top_(top), visitor_(visitor) {}

  Result<void> Run() {
    TRY(Begin());
    while (true) {
      if (levels_.back().visited < levels_.back().entries.size()) {
        TRY(VisitNext());
        continue;
      }
      // Cuts the last child's name off and drops the level with its directory handle, so that
      // Current() is again the entry in the parent that was descended into. The top is left when
      // the second level goes; the first has nothing to leave.
      path_.Truncate(levels_.TakeLast().path_length);
      if (levels_.empty()) return {};
      TRY(visitor_.Leave(Current()));
    }
  }

 private:
  struct Level {
    File directory;
    size_t path_length;
    Vector<FileInfo> entries;
    size_t visited = 0;
  };

  // The first level is the volume's root, with the top for its only entry.
  Result<void> Begin() {
    path_ = TRY(String::Copy(top_.Path()));
    Level first = {.directory = TRY(top_.OpenVolume()), .path_length = path_.size(), .entries = {}};
    TRY(first.entries.Append(TRY(top_.Info().WithName(top_.Info().Name()))));
    return levels_.Append(std::move(first));
  }

  bool IsAtTop() const { return levels_.size() == 1; }

  // Needs an entry already counted in `visited`. For the top `FS0:\` the length is 4, not 5, so
  // `FS0:\sub` gives `\sub` with its backslash, as below any other top.
  TreeEntry Current() const {
    const Level& level = levels_.back();
    const FileInfo& info = level.entries[level.visited - 1];
    const size_t top_length = top_.Path().size() - (top_.IsRoot() ? 1 : 0);
    return {.path = path_,
            .relative = IsAtTop() ? u"" : Mid(path_, top_length),
            .info = info,
            .parent = level.directory,
            .name = IsAtTop() ? top_.NameOnVolume() : info.Name()};
  }

  Result<void> VisitNext() {
    TRY(CheckBreak());
    Level& level = levels_.back();
    const FileInfo& info = level.entries[level.visited++];
    // The top's path is whole from Begin; below it, the previous sibling's name is cut off first.
    if (!IsAtTop()) {
      path_.Truncate(level.path_length);
      if (path_.back() != u'\\') TRY(path_.Append(u'\\'));
      TRY(path_.Append(info.Name()));
    }
    if (TRY(visitor_.Enter(Current())) == TreeVisitor::Step::kSkip && info.IsDirectory()) return {};
    if (!info.IsDirectory()) return visitor_.Leave(Current());
    const Result<void> descent = Descend();
    // A failed descent has added no level, so Current() is still this directory.
    return descent ? descent : visitor_.Unreadable(Current(), descent.Status());
  }

  Result<void> Descend() {
    if (levels_.size() > kMaximumDepth) return Error(EFI_VOLUME_CORRUPTED);
    File directory = TRY(Current().OpenWhole());
    Vector<FileInfo> entries = TRY(ListDirectory(directory));
    // Such a name would lead out of the tree when it is opened.
    const auto is_unsound = [](const FileInfo& entry) {
      return entry.Name().empty() || entry.Name().contains(u'\\') || entry.Name().contains(u'/');
    };
    // One such name refuses the whole directory before any of its entries is visited.
    if (entries.FindIf(is_unsound) != nullptr) return Error(EFI_VOLUME_CORRUPTED);
    return levels_.Append({std::move(directory), path_.size(), std::move(entries)});
  }

  // Held by reference, so the location must outlive the walk.
  const Location& top_;
  TreeVisitor& visitor_;
  Vector<Level> levels_;
  String path_;
};

Result<std::optional<FileInfo>> NextRealEntry(FileRef directory) {
  while (true) {
    std::optional<FileInfo> entry = TRY(directory.NextEntry());
    if (!entry || !entry->IsDotEntry()) return entry;
  }
}

}  // namespace

Result<File> TreeEntry::OpenWhole(UINT64 mode, Intent intent) const {
  if (info.IsDirectory()) return OpenDirectory(parent, name, mode);
  return OpenThroughRecovery(parent, name, mode, 0, intent);
}

Result<Vector<FileInfo>> ListDirectory(FileRef directory) {
  // As a listing shows it: whole, and without side files.
  Vector<FileInfo> entries = TRY(ListWholeDirectory(directory));
  entries.EraseIf([](const FileInfo& entry) { return entry.IsDotEntry(); });
  return entries;
}

Result<bool> IsDirectoryEmpty(FileRef directory) {
  // Entries may have been read through this handle before, so reading starts again at the first.
  TRY(directory.Seek(0));
  return !TRY(NextRealEntry(directory)).has_value();
}

Result<void> WalkTree(const Location& top, TreeVisitor& visitor) {
  if (!top.Exists()) return Error(EFI_NOT_FOUND);
  return Walk(top, visitor).Run();
}

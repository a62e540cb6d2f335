// Where a path leads. A Location answers "is this the same file?" and "does this lie in that?" by the volume and the
// entries that the path reaches, so a second mapping, another letter case or a short name cannot deceive it. A look
// changes nothing: what a stopped replacement left is seen to by those that open, list or replace (recovery.h).
#pragma once

#include <optional>

#include "lib/services/file.h"
#include "lib/shell/text.h"

// The shell's file that swallows whatever is written to it.
inline constexpr TextView kNulFileName = u"NUL";

// Puts a path behind an absolute directory, or with a leading backslash behind that one's root.
Result<String> PutBehind(TextView directory, TextView path);

// Puts a path that has no mapping behind the current directory; EFI_NO_MAPPING when there is none.
Result<String> WithMapping(TextView path);

// The same in the one form "FS0:\a\b": normalised, and ending in a backslash only if it is a root. "fs0:a" is
// "fs0:\a". Nothing need exist, and wildcards stay.
Result<String> AbsolutePath(TextView path);

// With exactly one backslash between them.
Result<String> JoinPath(TextView directory, TextView name);

// The parts of an absolute path. Those of "FS0:\a\b" are "FS0:", "\a\b", "FS0:\a" and "b"; a root is its own parent.
TextView MappingOf(TextView absolute);
TextView PathOnVolume(TextView absolute);
TextView ParentOf(TextView absolute);
TextView LastItemOf(TextView absolute);

// Without the dots and blanks that end its last name. FAT drops them from a new name, but some drivers do so only after
// they have found that name free, and then overwrite the file that has the shorter one.
TextView AsCreated(TextView path);

// A place on a volume as it was when looked up. There need not be anything there.
class Location {
 public:
  // The path is no pattern. EFI_NO_MAPPING unless it leads to a volume; what cannot be looked at is a failure too.
  static Result<Location> Find(TextView path);

  // Absolute, and spelled as it was given.
  const String& Path() const { return path_; }

  bool Exists() const { return info_.has_value(); }
  bool ParentExists() const { return parent_exists_; }
  bool IsRoot() const { return items_.empty(); }
  bool IsDirectory() const { return IsRoot() || (info_ && info_->IsDirectory()); }
  bool IsReadOnly() const { return info_ && info_->IsReadOnly(); }
  // Of what exists.
  const FileInfo& Info() const { return *info_; }  // NOLINT(bugprone-unchecked-optional-access)

  bool IsOnVolumeOf(const Location& other) const { return volume_ == other.volume_; }
  bool IsSameAs(const Location& other) const { return items_.size() == other.items_.size() && Contains(other); }
  // Whether the other is this very place or lies below it.
  bool Contains(const Location& other) const;

  // The volume's root directory, and the terminated name that leads here from it.
  Result<File> OpenVolume() const { return File::OpenVolume(volume_); }
  TextView NameOnVolume() const { return PathOnVolume(path_); }
  // The same, with each name that exists spelled as the volume spells it.
  Result<String> NameAsOnVolume() const;

  // Creates no parent.
  Result<File> Open(UINT64 mode = EFI_FILE_MODE_READ, UINT64 attributes = 0) const;

 private:
  Location() = default;
  Result<void> FollowItems();

  String path_;
  EFI_HANDLE volume_ = nullptr;
  Vector<String> items_;  // from the root down, named as the volume names them
  std::optional<FileInfo> info_;
  bool parent_exists_ = true;
};

// Whether the shell's current directory is that place or lies below it.
Result<bool> HoldsCurrentDirectory(const Location& location);

// The names in a host folder, as FAT has them: in UCS-2 and without case.
#pragma once

#include <sys/stat.h>
#include <functional>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/core/descriptor.h"
#include "board/devices/storage/host_changes.h"

namespace board {

// A file or directory. All that are open on it share the one node, which follows it when it is renamed.
struct FileNode {
  std::weak_ptr<FileNode> parent;  // Empty for the root.
  std::u16string name;
  bool is_directory = false;
  bool is_deleted = false;
  std::optional<UINT8> attributes;  // Kept here for the Folder.

  std::map<std::u16string, std::shared_ptr<FileNode>> children;  // By FoldCase of the name.
  timespec listed_at{};                                          // The host's change time that `children` reflects.
  // While the host watches a directory for this tree, its listing needs no look at the host until a change is told.
  std::optional<int> watch;
  bool watch_refused = false;  // For the descriptor open now, which the host won't watch.
  bool changed_since_look = true;
  std::weak_ptr<Descriptor> descriptor;
  bool descriptor_writes = false;
};

using NodePtr = std::shared_ptr<FileNode>;

// The host is reached only one name at a time, from a directory's descriptor and never through a symbolic link, so no
// path leads out of the folder. What FAT could not hold (links, devices, impossible names, the second of two names that
// differ only by case) is not there. Directories are listed once, and again when the host has changed them. Where the
// host tells of its changes, a directory of this tree is watched while its descriptor is open, so that finding a name
// in it, or finding it missing, asks nothing of the host until the host tells of a change.
class FileTree {
 public:
  enum class Access { kRead, kWrite };

  // Without `watch`, every look at a directory asks the host whether it has changed.
  explicit FileTree(Descriptor root, bool watch = true);

  const NodePtr& root() const { return root_; }

  // A path is relative to `start` unless it begins with a backslash.
  Result<NodePtr> Find(NodePtr start, std::u16string_view path);
  // Makes no parents. `prepare` gives the new entry what it holds beside its name, such as its attributes, within the
  // same change of the volume, as FAT writes them in the one entry; should it fail, nothing is made.
  Result<NodePtr> Create(const NodePtr& start, std::u16string_view path, bool is_directory,
                         const std::function<Result<void>(int descriptor)>& prepare = {});
  // `path` is relative to the node's directory. It replaces nothing.
  Result<void> Move(const NodePtr& node, std::u16string_view path);
  Result<void> Remove(const NodePtr& node);

  // The entry of `directory` that comes after the name `after`, which need not exist any more. Null at the end.
  Result<NodePtr> NextChild(const NodePtr& directory, std::u16string_view after);

  // Only the latest few descriptors stay open, however many files the images hold.
  Result<std::shared_ptr<Descriptor>> Open(const NodePtr& node, Access access = Access::kRead);
  Result<struct statx> Status(const NodePtr& node);
  // The value of an extended attribute, empty where there is none or it can't be read.
  std::string ExtendedAttribute(const NodePtr& node, const char* key);

 private:
  struct Place {
    NodePtr directory;
    std::u16string name;
  };

  Result<NodePtr> Step(const NodePtr& from, std::u16string_view element);
  Result<Place> PlaceOf(const NodePtr& start, std::u16string_view path);
  Result<void> Refresh(const NodePtr& directory);
  bool IsKnownUnchanged(const FileNode& directory);
  void StartWatching(const NodePtr& directory, const Descriptor& descriptor);
  void StopWatching(FileNode& directory);
  void NoteOwnChange(const NodePtr& directory, const Descriptor& descriptor);
  std::shared_ptr<Descriptor> Remember(const NodePtr& node, Descriptor descriptor, Access access);
  void CloseDescriptor(FileNode& node);
  void MarkDeleted(FileNode& node);

  // Where the latest NextChild left off. Good while `changes` is the count of changes to the children of directories:
  // it changes before any child comes or goes, and so before a directory that `reading_` names can be freed.
  struct Reading {
    const FileNode* directory = nullptr;
    const FileNode* given = nullptr;
    std::map<std::u16string, NodePtr>::const_iterator next;
    uint64_t changes = 0;
  };

  std::shared_ptr<Descriptor> root_descriptor_;
  NodePtr root_;
  struct Kept {
    std::shared_ptr<Descriptor> descriptor;
    std::weak_ptr<FileNode> node;  // The node that it is open on.
  };
  std::deque<Kept> recent_;
  uint64_t changes_ = 0;
  Reading reading_;
  // The directories that each watch of the host's stands for: more than one only where the host shows one directory
  // at two places.
  std::unique_ptr<HostChanges> host_changes_;
  std::map<int, std::vector<std::weak_ptr<FileNode>>> watched_;
};

}  // namespace board

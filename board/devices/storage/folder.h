// A host folder as a FAT volume: contents, attributes, times, the label and the space.
#pragma once

#include <optional>

#include "board/core/calendar.h"
#include "board/devices/storage/file_tree.h"
#include "uefi/file.h"

namespace board {

// A file is read-only when its owner may not write it. The other attributes and the label are extended attributes of
// the host; where it has none, they last until the process ends.
class Folder {
 public:
  static constexpr UINT32 kClusterSize = 512;

  struct Space {
    UINT64 total;
    UINT64 free;
  };

  // Without a `capacity` the volume has the space of the host's file system.
  Folder(Descriptor root, std::optional<UINT64> capacity);

  FileTree& tree() { return tree_; }

  // All of the record but its size and name.
  Result<EFI_FILE_INFO> Describe(const NodePtr& node);
  Result<UINT64> SizeOf(const NodePtr& node);
  Result<UINT64> AttributesOf(const NodePtr& node);
  Result<void> SetAttributes(const NodePtr& node, UINT64 attributes);
  // A new entry with these attributes, which it bears from the change that makes it.
  Result<NodePtr> Create(const NodePtr& start, std::u16string_view path, UINT64 attributes);
  // An empty time stays as it is.
  Result<void> SetTimes(const NodePtr& node, std::optional<Instant> accessed, std::optional<Instant> modified);

  Result<size_t> Read(const NodePtr& file, UINT64 position, std::span<UINT8> buffer);
  // Writes nothing unless all of it fits.
  Result<void> Write(const NodePtr& file, UINT64 position, std::span<const UINT8> bytes);
  Result<void> Resize(const NodePtr& file, UINT64 size);
  Result<void> Remove(const NodePtr& node);

  Result<Space> GetSpace();
  const std::u16string& label() const { return label_; }
  Result<void> SetLabel(std::u16string_view label);

 private:
  UINT8 StoredAttributes(const NodePtr& node);
  UINT64 Attributes(const NodePtr& node, const struct statx& status);
  Result<void> StoreAttributes(const NodePtr& node, UINT8 attributes);
  Result<void> SetWritable(const NodePtr& file, bool writable);
  UINT64 SpaceUsedBy(const NodePtr& node);

  FileTree tree_;
  std::optional<UINT64> capacity_;
  UINT64 used_ = 0;  // Counted only when there is a capacity.
  std::u16string label_;
};

}  // namespace board

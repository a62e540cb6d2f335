/*
 * Presents a host folder as a volume with EFI attributes, sizes, times, a label and a measure of
 * free space. FileTree finds the nodes and lends their descriptors; the code here reads and
 * changes what lies behind them. A file's read-only bit is the host's write permission, while the
 * other attributes and the label live in extended attributes and are cached once read. With a
 * capacity, the constructor walks the tree once to count the space used, and Resize and Remove
 * keep that count; without one, GetSpace gives the host's figures.
 */
#include "board/devices/storage/folder.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>

#include "board/core/unicode.h"
#include "board/devices/storage/file_faults.h"

namespace board {
namespace {

constexpr char kAttributesKey[] = "user.orvix.attributes";
constexpr char kLabelKey[] = "user.orvix.label";
constexpr size_t kLongestLabel = 11;
constexpr UINT64 kLargestFile = std::numeric_limits<off_t>::max();
constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;

// Rounds up to whole clusters: 0 stays 0, 1 byte takes one cluster, and kClusterSize + 1 bytes
// take two.
constexpr UINT64 InClusters(UINT64 size) {
  return (size + Folder::kClusterSize - 1) / Folder::kClusterSize * Folder::kClusterSize;
}

UINT8 DefaultAttributes(const NodePtr& node) { return node->is_directory ? 0 : EFI_FILE_ARCHIVE; }

// A directory without write permission could not be filled, so there the read-only bit is stored with the others.
UINT8 StorableAttributes(const NodePtr& node) {
  return EFI_FILE_HIDDEN | EFI_FILE_SYSTEM | EFI_FILE_ARCHIVE | (node->is_directory ? EFI_FILE_READ_ONLY : 0);
}

Result<void> StoreExtended(const Descriptor& descriptor, const char* key, std::string_view value) {
  TRY(CountFileChange());
  const int result = value.empty() ? fremovexattr(descriptor.get(), key)
                                   : fsetxattr(descriptor.get(), key, value.data(), value.size(), 0);
  // A host without extended attributes, or with none to remove, counts as success, so the value
  // then lasts only as long as the caller's cached copy.
  return CheckHost(result != 0 && (errno == ENOTSUP || errno == ENODATA) ? 0 : result);
}

std::string LoadExtended(const Descriptor& descriptor, const char* key) {
  std::array<char, 64> value;
  const ssize_t size = fgetxattr(descriptor.get(), key, value.data(), value.size());
  // A failed read gives -1, which becomes an empty string, as does a value too long for the array.
  return {value.data(), static_cast<size_t>(std::max<ssize_t>(size, 0))};
}

EFI_TIME ToEfiTime(const statx_timestamp& time) {
  // The years that FAT can hold.
  using namespace std::chrono;
  constexpr sys_seconds kEarliest = sys_days(year(1980) / January / 1);
  constexpr sys_seconds kLatest = sys_days(year(2108) / January / 1) - seconds(1);
  return board::ToEfiTime(std::clamp(sys_seconds(seconds(time.tv_sec)), kEarliest, kLatest));
}

timespec ToHostTime(std::optional<Instant> instant) {
  // UTIME_OMIT makes futimens leave that one time as it is.
  if (!instant) return {0, UTIME_OMIT};
  return {std::chrono::floor<std::chrono::seconds>(*instant).time_since_epoch().count(), 0};
}

}  // namespace

Folder::Folder(Descriptor root, std::optional<UINT64> capacity) : tree_(std::move(root)), capacity_(capacity) {
  if (capacity_) used_ = SpaceUsedBy(tree_.root());
  // The tree holds the root's descriptor from its construction, so this Open returns it without
  // asking the host. A label that isn't valid UTF-8 counts as empty.
  label_ = FromUtf8(LoadExtended(**tree_.Open(tree_.root()), kLabelKey)).value_or(u"");
}

Result<EFI_FILE_INFO> Folder::Describe(const NodePtr& node) {
  const struct statx status = TRY(tree_.Status(node));
  EFI_FILE_INFO info{};
  info.FileSize = node->is_directory ? 0 : status.stx_size;
  info.PhysicalSize = InClusters(info.FileSize);
  // Not every host file system records when a file was made; the time of its last change stands in
  // there.
  info.CreateTime = ToEfiTime((status.stx_mask & STATX_BTIME) != 0 ? status.stx_btime : status.stx_mtime);
  info.LastAccessTime = ToEfiTime(status.stx_atime);
  info.ModificationTime = ToEfiTime(status.stx_mtime);
  info.Attribute = Attributes(node, status);
  return info;
}

Result<UINT64> Folder::SizeOf(const NodePtr& node) {
  return node->is_directory ? UINT64{0} : UINT64{TRY(tree_.Status(node)).stx_size};
}

Result<UINT64> Folder::AttributesOf(const NodePtr& node) { return Attributes(node, TRY(tree_.Status(node))); }

UINT64 Folder::Attributes(const NodePtr& node, const struct statx& status) {
  if (node->is_directory) return StoredAttributes(node) | EFI_FILE_DIRECTORY;
  return StoredAttributes(node) | ((status.stx_mode & S_IWUSR) == 0 ? EFI_FILE_READ_ONLY : 0);
}

UINT8 Folder::StoredAttributes(const NodePtr& node) {
  std::optional<UINT8>& known = node->attributes;
  if (known) return *known;
  const std::string stored = tree_.ExtendedAttribute(node, kAttributesKey);
  // The mask drops bits that this kind of node doesn't store: 0x23 on a file comes out as 0x22, as
  // its read-only bit is taken from the host's mode.
  return known.emplace(stored.empty() ? DefaultAttributes(node) : stored.front() & StorableAttributes(node));
}

Result<void> Folder::SetAttributes(const NodePtr& node, UINT64 attributes) {
  const auto stored = static_cast<UINT8>(attributes & StorableAttributes(node));
  if (stored != StoredAttributes(node)) {
    TRY(SetWritable(node, true));  // The host asks that for an extended attribute.
    TRY(StoreAttributes(node, stored));
  }
  // Comes last, since storing the attributes may just have made a read-only file writable.
  return SetWritable(node, (attributes & EFI_FILE_READ_ONLY) == 0);
}

Result<NodePtr> Folder::Create(const NodePtr& start, std::u16string_view path, UINT64 attributes) {
  const bool is_directory = (attributes & EFI_FILE_DIRECTORY) != 0;
  const UINT8 storable = EFI_FILE_HIDDEN | EFI_FILE_SYSTEM | EFI_FILE_ARCHIVE | (is_directory ? EFI_FILE_READ_ONLY : 0);
  // A new file gets the archive bit whether asked for or not: 0x02 becomes 0x22 and is stored,
  // while 0 becomes 0x20, the default, which needs no extended attribute.
  const auto stored = static_cast<UINT8>((attributes | (is_directory ? 0 : EFI_FILE_ARCHIVE)) & storable);
  const bool is_default = stored == (is_directory ? 0 : EFI_FILE_ARCHIVE);
  const bool is_read_only_file = !is_directory && (attributes & EFI_FILE_READ_ONLY) != 0;
  // Runs within the change that FileTree::Create has counted already, so it counts none itself. An
  // error here makes the tree take the new entry away again.
  NodePtr node = TRY(tree_.Create(start, path, is_directory, [&](int descriptor) -> Result<void> {
    if (!is_default) {
      const int result = fsetxattr(descriptor, kAttributesKey, &stored, 1, 0);
      TRY(CheckHost(result != 0 && errno == ENOTSUP ? 0 : result));
    }
    if (!is_read_only_file) return {};
    struct stat status{};
    TRY(CheckHost(fstat(descriptor, &status)));
    return CheckHost(fchmod(descriptor, status.st_mode & ALLPERMS & ~kAnyWrite));
  }));
  node->attributes = stored;
  return node;
}

Result<void> Folder::StoreAttributes(const NodePtr& node, UINT8 attributes) {
  // The default is stored as no attribute at all: for a file 0x20 gives an empty value, which
  // StoreExtended removes, and 0x22 gives one byte.
  const std::string value(attributes == DefaultAttributes(node) ? 0 : 1, static_cast<char>(attributes));
  TRY(StoreExtended(*TRY(tree_.Open(node)), kAttributesKey, value));
  node->attributes = attributes;
  return {};
}

Result<void> Folder::SetWritable(const NodePtr& file, bool writable) {
  if (file->is_directory) return {};
  const mode_t mode = TRY(tree_.Status(file)).stx_mode & ALLPERMS;
  if (writable == ((mode & S_IWUSR) != 0)) return {};
  TRY(CountFileChange());
  // Read-only takes write permission from everyone, but writable gives it back to the owner alone:
  // 0664 becomes 0444, and then 0644.
  return CheckHost(fchmod(TRY(tree_.Open(file))->get(), writable ? mode | S_IWUSR : mode & ~kAnyWrite));
}

Result<void> Folder::SetTimes(const NodePtr& node, std::optional<Instant> accessed, std::optional<Instant> modified) {
  if (!accessed && !modified) return {};
  const timespec times[] = {ToHostTime(accessed), ToHostTime(modified)};
  TRY(CountFileChange());
  return CheckHost(futimens(TRY(tree_.Open(node))->get(), times));
}

Result<size_t> Folder::Read(const NodePtr& file, UINT64 position, std::span<UINT8> buffer) {
  // Subtracting from the limit, rather than adding to the position, keeps a position near the top
  // of UINT64 from wrapping around.
  if (position > kLargestFile - buffer.size()) return Error(EFI_DEVICE_ERROR);
  const size_t count = TRY(ReadFully(TRY(tree_.Open(file))->get(), static_cast<off_t>(position), buffer));
  // A read right at the end gives 0 bytes, and one that starts beyond it is an error. The size is
  // asked for only when nothing was read.
  if (count == 0 && position > TRY(SizeOf(file))) return Error(EFI_DEVICE_ERROR);
  return count;
}

Result<void> Folder::Write(const NodePtr& file, UINT64 position, std::span<const UINT8> bytes) {
  if (position > kLargestFile - bytes.size()) return Error(EFI_VOLUME_FULL);
  const auto descriptor = TRY(tree_.Open(file, FileTree::Access::kWrite));
  if (bytes.empty()) return {};
  // Growing the file first lets Resize refuse for lack of space before any byte is written, and
  // keeps used_ in step.
  if (capacity_ && position + bytes.size() > TRY(SizeOf(file))) TRY(Resize(file, position + bytes.size()));
  TRY(CountFileChange());
  TRY(WriteFully(descriptor->get(), static_cast<off_t>(position), bytes));
  const UINT8 attributes = StoredAttributes(file);
  if ((attributes & EFI_FILE_ARCHIVE) == 0) return StoreAttributes(file, attributes | EFI_FILE_ARCHIVE);
  return {};
}

Result<void> Folder::Resize(const NodePtr& file, UINT64 size) {
  if (size > kLargestFile) return Error(EFI_VOLUME_FULL);
  const UINT64 old_space = InClusters(TRY(SizeOf(file)));
  // In clusters: with 10 used, a file going from 3 to 5 gives 10 - 3 + 5 = 12. The min keeps the
  // count from wrapping below zero should the host have enlarged the file meanwhile.
  const UINT64 used = used_ - std::min(used_, old_space) + InClusters(size);
  // Only a file that needs more clusters can be refused, so shrinking works even on an overfull
  // volume.
  if (capacity_ && InClusters(size) > old_space && used > *capacity_) return Error(EFI_VOLUME_FULL);
  TRY(CountFileChange());
  TRY(CheckHost(ftruncate(TRY(tree_.Open(file, FileTree::Access::kWrite))->get(), static_cast<off_t>(size))));
  if (capacity_) used_ = used;
  return {};
}

Result<void> Folder::Remove(const NodePtr& node) {
  // Described before it is removed, as the tree gives no status for a deleted node.
  const EFI_FILE_INFO info = TRY(Describe(node));
  if ((info.Attribute & EFI_FILE_READ_ONLY) != 0) return Error(EFI_ACCESS_DENIED);
  TRY(tree_.Remove(node));
  used_ -= std::min(used_, info.PhysicalSize);
  return {};
}

UINT64 Folder::SpaceUsedBy(const NodePtr& node) {
  if (!node->is_directory) {
    const Result<UINT64> size = SizeOf(node);
    return size ? InClusters(*size) : 0;
  }
  UINT64 total = 0;
  // Each step goes on from the last name, so the walk survives the recursion's own calls to
  // NextChild. A listing that fails ends the loop with the total so far.
  for (auto child = tree_.NextChild(node, u""); child && *child; child = tree_.NextChild(node, (*child)->name)) {
    total += SpaceUsedBy(*child);
  }
  return total;
}

Result<Folder::Space> Folder::GetSpace() {
  // Free space is rounded down to whole clusters, and is 0 when more is used than the capacity.
  if (capacity_) return Space{*capacity_, (*capacity_ - std::min(*capacity_, used_)) / kClusterSize * kClusterSize};
  struct statvfs host{};
  TRY(CheckHost(fstatvfs(TRY(tree_.Open(tree_.root()))->get(), &host)));
  return Space{host.f_blocks * host.f_frsize, host.f_bavail * host.f_frsize};
}

Result<void> Folder::SetLabel(std::u16string_view label) {
  if (label.size() > kLongestLabel || !std::ranges::all_of(label, IsUcs2)) return Error(EFI_INVALID_PARAMETER);
  TRY(StoreExtended(*TRY(tree_.Open(tree_.root())), kLabelKey, ToUtf8(label)));
  // Changed only once the host has taken the label, so a failed call leaves the old one.
  label_ = label;
  return {};
}

}  // namespace board

#include "board/devices/storage/file_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <span>
#include <vector>

#include "board/core/collation.h"
#include "board/core/unicode.h"
#include "board/devices/storage/file_faults.h"

namespace board {
namespace {

constexpr char16_t kSeparator = u'\\';
constexpr size_t kDescriptorsKept = 32;
constexpr int kOpenFlags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
constexpr mode_t kFileMode = 0666;
constexpr mode_t kDirectoryMode = 0777;

// getxattrat(2), which the C library doesn't wrap yet. Its number is the same on every processor.
constexpr long kGetXattrAt = 464;
struct XattrArguments {
  alignas(8) uint64_t value;
  uint32_t size;
  uint32_t flags;
};

// FAT drops the blanks before a name and the blanks and dots after it.
std::u16string_view Trimmed(std::u16string_view name) {
  name.remove_prefix(std::min(name.find_first_not_of(u' '), name.size()));
  return name.substr(0, name.find_last_not_of(u" .") + 1);
}

bool IsLegalName(std::u16string_view name) {
  return !name.empty() && name == Trimmed(name) && name.find_first_of(u"\"*/:<>?\\|") == name.npos &&
         std::ranges::all_of(name, [](char16_t character) { return character >= u' ' && IsUcs2(character); });
}

bool IsInside(NodePtr node, const NodePtr& directory) {
  while (node && node != directory) node = node->parent.lock();
  return node != nullptr;
}

Result<NodePtr> ParentOf(const NodePtr& node) {
  NodePtr parent = node->parent.lock();
  if (!parent) return Error(EFI_ACCESS_DENIED);
  return parent;
}

unsigned char TypeOf(int directory, const dirent& entry) {
  struct stat status{};
  if (entry.d_type != DT_UNKNOWN || fstatat(directory, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
    return entry.d_type;
  }
  return IFTODT(status.st_mode);
}

// A legal name that the host has, with the key that a directory's children are found by.
struct HostEntry {
  std::u16string key;
  std::u16string name;
  bool is_directory;
};

// One look at the keys, which differ but for names that differ only by case.
constexpr auto kPrecedes = [](const HostEntry& first, const HostEntry& second) {
  if (const int order = first.key.compare(second.key); order != 0) return order < 0;
  return first.name < second.name;
};

// Ordered by key, and names that differ only by case by name, so that the least of them comes first.
Result<std::vector<HostEntry>> ListHostDirectory(int directory) {
  const std::unique_ptr<DIR, int (*)(DIR*)> stream(fdopendir(openat(directory, ".", O_RDONLY | kOpenFlags)), closedir);
  if (!stream) return Error(EFI_ACCESS_DENIED);
  std::vector<HostEntry> entries;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(stream.get());
    if (entry == nullptr && errno != 0) return Error(StatusOfErrno());
    if (entry == nullptr) break;
    const unsigned char type = TypeOf(directory, *entry);
    if (type != DT_REG && type != DT_DIR) continue;
    std::optional<std::u16string> name = FromUtf8(entry->d_name);
    if (name && IsLegalName(*name)) entries.push_back({FoldCase(*name), std::move(*name), type == DT_DIR});
  }
  std::ranges::sort(entries, kPrecedes);
  return entries;
}

// Whether the host still has `node`'s name, as the same kind of file.
bool StillListed(std::span<const HostEntry> entries, const std::u16string& key, const FileNode& node) {
  const auto found =
      std::lower_bound(entries.begin(), entries.end(), node, [&](const HostEntry& entry, const FileNode&) {
        if (const int order = entry.key.compare(key); order != 0) return order < 0;
        return entry.name < node.name;
      });
  return found != entries.end() && found->name == node.name && found->is_directory == node.is_directory;
}

NodePtr NewChild(const NodePtr& directory, std::u16string name, bool is_directory) {
  const NodePtr child = std::make_shared<FileNode>();
  child->parent = directory;
  child->name = std::move(name);
  child->is_directory = is_directory;
  return child;
}

NodePtr AddChild(const NodePtr& directory, std::u16string name, bool is_directory) {
  NodePtr child = NewChild(directory, std::move(name), is_directory);
  return directory->children.try_emplace(FoldCase(child->name), std::move(child)).first->second;
}

}  // namespace

FileTree::FileTree(Descriptor root, bool watch)
    : root_descriptor_(std::make_shared<Descriptor>(std::move(root))),
      root_(std::make_shared<FileNode>()),
      host_changes_(watch ? HostChanges::Start() : nullptr) {
  root_->is_directory = true;
  root_->descriptor = root_descriptor_;
}

Result<NodePtr> FileTree::Find(NodePtr start, std::u16string_view path) {
  NodePtr node = path.starts_with(kSeparator) ? root_ : std::move(start);
  if (node->is_deleted) return Error(EFI_NOT_FOUND);
  while (!path.empty()) {
    const std::u16string_view element = path.substr(0, path.find(kSeparator));
    node = TRY(Step(node, element));
    path.remove_prefix(std::min(element.size() + 1, path.size()));
  }
  return node;
}

Result<NodePtr> FileTree::Step(const NodePtr& from, std::u16string_view element) {
  if (element.empty() || element == u".") return from;
  NodePtr next;
  if (element == u"..") {
    next = from->parent.lock();
  } else if (from->is_directory) {
    TRY(Refresh(from));
    if (const auto found = from->children.find(FoldCase(Trimmed(element))); found != from->children.end()) {
      next = found->second;
    }
  }
  if (!next) return Error(EFI_NOT_FOUND);
  return next;
}

Result<FileTree::Place> FileTree::PlaceOf(const NodePtr& start, std::u16string_view path) {
  path = path.substr(0, path.find_last_not_of(kSeparator) + 1);
  const size_t name_start = path.rfind(kSeparator) + 1;
  Place place{TRY(Find(start, path.substr(0, name_start))), std::u16string(Trimmed(path.substr(name_start)))};
  if (!place.directory->is_directory) return Error(EFI_NOT_FOUND);
  if (!IsLegalName(place.name)) return Error(EFI_INVALID_PARAMETER);
  TRY(Refresh(place.directory));
  return place;
}

Result<NodePtr> FileTree::Create(const NodePtr& start, std::u16string_view path, bool is_directory,
                                 const std::function<Result<void>(int descriptor)>& prepare) {
  const Place place = TRY(PlaceOf(start, path));
  if (place.directory->children.contains(FoldCase(place.name))) return Error(EFI_ACCESS_DENIED);
  const auto directory = TRY(Open(place.directory));
  const std::string host_name = ToUtf8(place.name);
  TRY(CountFileChange());
  Descriptor file;
  if (is_directory) {
    TRY(CheckHost(mkdirat(directory->get(), host_name.c_str(), kDirectoryMode)));
  } else {
    file = Descriptor(openat(directory->get(), host_name.c_str(), O_RDWR | O_CREAT | O_EXCL | kOpenFlags, kFileMode));
    TRY(CheckHost(file.get()));
  }
  if (prepare) {
    const Descriptor made =
        is_directory ? Descriptor(openat(directory->get(), host_name.c_str(), O_RDONLY | O_DIRECTORY | kOpenFlags))
                     : Descriptor();
    Result<void> prepared = is_directory ? CheckHost(made.get()) : Result<void>();
    if (prepared) prepared = prepare(is_directory ? made.get() : file.get());
    if (!prepared) {
      unlinkat(directory->get(), host_name.c_str(), is_directory ? AT_REMOVEDIR : 0);
      NoteOwnChange(place.directory, *directory);
      return Error(prepared.Status());
    }
  }
  NoteOwnChange(place.directory, *directory);
  NodePtr node = AddChild(place.directory, place.name, is_directory);
  if (file) Remember(node, std::move(file), Access::kWrite);
  return node;
}

Result<void> FileTree::Move(const NodePtr& node, std::u16string_view path) {
  const NodePtr source = TRY(ParentOf(node));
  TRY(Refresh(source));
  const Place place = TRY(PlaceOf(source, path));
  if (node->is_deleted) return Error(EFI_DEVICE_ERROR);
  if (place.directory == source && place.name == node->name) return {};
  const auto rival = place.directory->children.find(FoldCase(place.name));
  if (rival != place.directory->children.end() && rival->second != node) return Error(EFI_ACCESS_DENIED);
  if (IsInside(place.directory, node)) return Error(EFI_ACCESS_DENIED);

  const auto from = TRY(Open(source));
  const auto to = TRY(Open(place.directory));
  const std::string host_name = ToUtf8(place.name);
  // The host may have something of that name that isn't shown, which renaming would destroy.
  if (struct stat unseen{}; fstatat(to->get(), host_name.c_str(), &unseen, AT_SYMLINK_NOFOLLOW) == 0) {
    return Error(EFI_ACCESS_DENIED);
  }
  TRY(CountFileChange());
  TRY(CheckHost(renameat(from->get(), ToUtf8(node->name).c_str(), to->get(), host_name.c_str())));
  NoteOwnChange(source, *from);
  NoteOwnChange(place.directory, *to);
  place.directory->children.emplace(FoldCase(place.name), node);
  if (place.directory != source || FoldCase(place.name) != FoldCase(node->name)) {
    source->children.erase(FoldCase(node->name));
  }
  node->parent = place.directory;
  node->name = place.name;
  return {};
}

Result<void> FileTree::Remove(const NodePtr& node) {
  const NodePtr parent = TRY(ParentOf(node));
  TRY(Refresh(parent));
  if (node->is_deleted) return Error(EFI_NOT_FOUND);
  const auto directory = TRY(Open(parent));
  TRY(CountFileChange());
  TRY(CheckHost(unlinkat(directory->get(), ToUtf8(node->name).c_str(), node->is_directory ? AT_REMOVEDIR : 0)));
  NoteOwnChange(parent, *directory);
  MarkDeleted(*node);
  parent->children.erase(FoldCase(node->name));
  return {};
}

// A directory read from start to end asks for the entry after the one that it was given last, which is found without a
// search while no directory has changed.
Result<NodePtr> FileTree::NextChild(const NodePtr& directory, std::u16string_view after) {
  TRY(Refresh(directory));
  const bool follows_on = reading_.changes == changes_ && reading_.directory == directory.get() &&
                          reading_.given != nullptr && reading_.given->name == after;
  const auto next = follows_on ? reading_.next : directory->children.upper_bound(FoldCase(after));
  if (next == directory->children.end()) {
    reading_ = {};
    return NodePtr();
  }
  reading_ = {directory.get(), next->second.get(), std::next(next), changes_};
  return next->second;
}

Result<std::shared_ptr<Descriptor>> FileTree::Open(const NodePtr& node, Access access) {
  if (node->is_deleted) return Error(EFI_DEVICE_ERROR);
  if (node->is_directory) access = Access::kRead;
  if (auto open = node->descriptor.lock(); open && (access == Access::kRead || node->descriptor_writes)) return open;
  const auto directory = TRY(Open(TRY(ParentOf(node))));
  const int flags = (access == Access::kWrite ? O_RDWR : O_RDONLY) | (node->is_directory ? O_DIRECTORY : 0);
  Descriptor opened(openat(directory->get(), ToUtf8(node->name).c_str(), flags | kOpenFlags));
  TRY(CheckHost(opened.get()));
  return Remember(node, std::move(opened), access);
}

// Reads an extended attribute by the name in its directory, as statx does, so that a listing opens no file. Where the
// host lacks the call, the file is opened instead.
std::string FileTree::ExtendedAttribute(const NodePtr& node, const char* key) {
  std::array<char, 64> value;
  static bool lacks_call = false;
  if (!lacks_call) {
    const Result<NodePtr> directory = node == root_ ? root_ : ParentOf(node);
    const auto descriptor = directory && !node->is_deleted ? Open(*directory) : Error(EFI_NOT_FOUND);
    if (!descriptor) return {};
    XattrArguments arguments{.value = reinterpret_cast<uintptr_t>(value.data()), .size = value.size(), .flags = 0};
    const long size = syscall(kGetXattrAt, (*descriptor)->get(), ToUtf8(node->name).c_str(),
                              AT_SYMLINK_NOFOLLOW | AT_EMPTY_PATH, key, &arguments, sizeof(arguments));
    if (size >= 0) return {value.data(), static_cast<size_t>(size)};
    lacks_call = errno == ENOSYS;
    if (!lacks_call) return {};
  }
  const auto descriptor = Open(node);
  if (!descriptor) return {};
  const ssize_t size = fgetxattr((*descriptor)->get(), key, value.data(), value.size());
  return {value.data(), static_cast<size_t>(std::max<ssize_t>(size, 0))};
}

Result<struct statx> FileTree::Status(const NodePtr& node) {
  if (node->is_deleted) return Error(EFI_DEVICE_ERROR);
  // A file that is open already is asked through its descriptor, which spares the host a walk to its name. The
  // descriptor is let go when the host changes the directory, as the name may then be another file's.
  if (const auto open = node->descriptor.lock(); open && node != root_) {
    struct statx status{};
    TRY(CheckHost(statx(open->get(), "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &status)));
    return status;
  }
  const auto directory = TRY(Open(node == root_ ? root_ : TRY(ParentOf(node))));
  struct statx status{};
  TRY(CheckHost(statx(directory->get(), ToUtf8(node->name).c_str(), AT_SYMLINK_NOFOLLOW | AT_EMPTY_PATH,
                      STATX_BASIC_STATS | STATX_BTIME, &status)));
  return status;
}

Result<void> FileTree::Refresh(const NodePtr& directory) {
  if (IsKnownUnchanged(*directory)) return {};
  const auto descriptor = TRY(Open(directory));
  // Watched before the look, so that no change falls between the two.
  if (!directory->watch && !directory->watch_refused) StartWatching(directory, *descriptor);
  struct stat status{};
  TRY(CheckHost(fstat(descriptor->get(), &status)));
  if (status.st_ctim.tv_sec == directory->listed_at.tv_sec && status.st_ctim.tv_nsec == directory->listed_at.tv_nsec) {
    directory->changed_since_look = false;
    return {};
  }
  std::vector<HostEntry> entries = TRY(ListHostDirectory(descriptor->get()));
  directory->listed_at = status.st_ctim;
  directory->changed_since_look = false;
  ++changes_;
  std::erase_if(directory->children, [&](const auto& child) {
    FileNode& node = *child.second;
    CloseDescriptor(node);  // The name may now be another file's.
    if (!StillListed(entries, child.first, node)) MarkDeleted(node);
    return node.is_deleted;
  });
  // Of the names that differ only by case, a child that is still there stays, or else the least name comes in. The
  // entries come in the children's order, so each new one is placed without a search where none are left.
  auto place = directory->children.begin();
  for (auto first = entries.begin(), next = first; first != entries.end(); first = next) {
    next = std::find_if(first, entries.end(), [&](const HostEntry& entry) { return entry.key != first->key; });
    while (place != directory->children.end() && place->first < first->key) ++place;
    if (place != directory->children.end() && place->first == first->key) continue;
    NodePtr child = NewChild(directory, std::move(first->name), first->is_directory);
    directory->children.emplace_hint(place, std::move(first->key), std::move(child));
  }
  return {};
}

// Whether the host has told of no change to the directory's names since the last look at it. The watch holds only for
// the descriptor that it was made from.
bool FileTree::IsKnownUnchanged(const FileNode& directory) {
  if (!host_changes_) return false;
  const auto tell = [](const std::vector<std::weak_ptr<FileNode>>& nodes) {
    for (const auto& node : nodes) {
      if (const NodePtr alive = node.lock()) alive->changed_since_look = true;
    }
  };
  const HostChanges::Changed changed = host_changes_->Look();
  if (changed.everything) {
    for (const auto& [watch, nodes] : watched_) tell(nodes);
  }
  for (const int watch : changed.watches) {
    if (const auto found = watched_.find(watch); found != watched_.end()) tell(found->second);
  }
  return directory.watch && !directory.changed_since_look && !directory.descriptor.expired();
}

void FileTree::StartWatching(const NodePtr& directory, const Descriptor& descriptor) {
  if (!host_changes_) return;
  directory->watch = host_changes_->Watch(descriptor);
  directory->watch_refused = !directory->watch;
  if (directory->watch) watched_[*directory->watch].push_back(directory);
}

void FileTree::StopWatching(FileNode& directory) {
  const std::optional<int> watch = std::exchange(directory.watch, std::nullopt);
  directory.watch_refused = false;
  const auto found = watch ? watched_.find(*watch) : watched_.end();
  if (found == watched_.end()) return;
  std::erase_if(found->second, [&](const std::weak_ptr<FileNode>& node) {
    const NodePtr alive = node.lock();
    return !alive || alive.get() == &directory;
  });
  if (!found->second.empty()) return;
  host_changes_->Unwatch(*watch);
  watched_.erase(found);
}

// Counts the change, and takes the host's change time, without which filling a directory would list it once for every
// file.
void FileTree::NoteOwnChange(const NodePtr& directory, const Descriptor& descriptor) {
  ++changes_;
  if (struct stat status{}; fstat(descriptor.get(), &status) == 0) directory->listed_at = status.st_ctim;
}

// The node whose descriptor is let go for room lets go of its watch with it, so that no more directories are watched
// than are kept open.
std::shared_ptr<Descriptor> FileTree::Remember(const NodePtr& node, Descriptor descriptor, Access access) {
  CloseDescriptor(*node);
  if (recent_.size() == kDescriptorsKept) {
    const NodePtr oldest = recent_.front().node.lock();
    recent_.pop_front();
    if (oldest) CloseDescriptor(*oldest);
  }
  node->descriptor = recent_.emplace_back(std::make_shared<Descriptor>(std::move(descriptor)), node).descriptor;
  node->descriptor_writes = access == Access::kWrite;
  return recent_.back().descriptor;
}

void FileTree::CloseDescriptor(FileNode& node) {
  StopWatching(node);
  if (const auto open = std::exchange(node.descriptor, {}).lock()) {
    std::erase_if(recent_, [&](const Kept& kept) { return kept.descriptor == open; });
  }
}

void FileTree::MarkDeleted(FileNode& node) {
  node.is_deleted = true;
  CloseDescriptor(node);
  for (const auto& [key, child] : std::exchange(node.children, {})) MarkDeleted(*child);
}

}  // namespace board

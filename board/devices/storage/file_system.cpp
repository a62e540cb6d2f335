/*
 * Serves the UEFI file protocols over a Folder, which does the work on the host. OpenVolume and
 * Open both end in OpenFile, which allocates a protocol table from pool and pairs it with a File
 * in files_, keyed by the table's address. Calls through the table reach that File, which adds the
 * position, the write permission and the argument checks. Close undoes the pair, and Delete closes
 * too, so a handle is dead after either.
 */
#include "board/devices/storage/file_system.h"

#include <cstring>
#include <limits>

#include "board/core/account.h"
#include "board/core/device.h"
#include "board/core/pool.h"
#include "lib/base/tables.h"

namespace board {
namespace {

// SetPosition takes this value as a request for the end of the file, not as an offset.
constexpr UINT64 kEndOfFile = std::numeric_limits<UINT64>::max();
constexpr UINT64 kReadWrite = EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE;

// Hands out an information record: the first `fixed_size` bytes of `record`, then `name`.
template <typename Record>
Result<void> GiveRecord(Record record, size_t fixed_size, const std::u16string& name, UINTN* size, void* buffer) {
  // Counts the terminating zero: "ab" takes 6 bytes, so a file information record with its 80
  // fixed bytes needs 86.
  const size_t name_size = (name.size() + 1) * sizeof(CHAR16);
  // The needed size is stored whether or not the buffer is large enough. This comes before the
  // null check so that a caller can ask for the size with no buffer at all.
  if (std::exchange(*size, fixed_size + name_size) < fixed_size + name_size) return Error(EFI_BUFFER_TOO_SMALL);
  if (buffer == nullptr) return Error(EFI_INVALID_PARAMETER);
  // A volume label has no Size field and a fixed size of zero, so there the name is all that is
  // written.
  if constexpr (requires { record.Size; }) record.Size = *size;
  std::memcpy(buffer, &record, fixed_size);
  std::memcpy(static_cast<UINT8*>(buffer) + fixed_size, name.c_str(), name_size);
  return {};
}

// The name that follows the first `fixed_size` bytes of a record, and must end inside it.
Result<std::u16string> NameIn(std::span<const UINT8> record, size_t fixed_size) {
  if (record.size() < fixed_size) return Error(EFI_BAD_BUFFER_SIZE);
  // An odd last byte is dropped by the division. Copying into a string also copes with a record
  // that is not aligned for CHAR16.
  std::u16string name((record.size() - fixed_size) / sizeof(CHAR16), 0);
  std::memcpy(name.data(), record.data() + fixed_size, name.size() * sizeof(CHAR16));
  // A record that ends right after its fixed part holds no terminator either and is refused; an
  // empty name still needs its zero.
  if (!name.contains(CHAR16{})) return Error(EFI_BAD_BUFFER_SIZE);
  name.resize(name.find(CHAR16{}));
  return name;
}

// Empty if `wanted` is all zeros or the time that the file has anyway.
Result<std::optional<Instant>> TimeToSet(const EFI_TIME& wanted, const EFI_TIME& current) {
  if (wanted.Year == 0) return std::optional<Instant>();
  const std::optional<Instant> instant = FromEfiTime(wanted);
  if (!instant) return Error(EFI_INVALID_PARAMETER);
  // Leaving out an unchanged time lets a caller read a record, alter one field and write it all
  // back without setting the times.
  return instant == FromEfiTime(current) ? std::nullopt : instant;
}

}  // namespace

// Shared by all volumes. OpenFile reads it to decide whose account pays for the new handle.
const void* FileSystem::caller_ = nullptr;

// One open handle. Several may share a node, each with its own position and write permission.
class FileSystem::File {
 public:
  using Protocol = Served<EFI_FILE_PROTOCOL, File>;

  // Fills in the table that `protocol` points to, which is raw pool memory until then. The Ex
  // entries can be null because the revision given here is the one without them.
  File(FileSystem& system, Protocol* protocol, NodePtr node, bool writable)
      : system_(system), folder_(system.folder_), protocol_(protocol), node_(std::move(node)), writable_(writable) {
    *protocol = {{.Revision = EFI_FILE_PROTOCOL_REVISION,
                  .Open = OpenFromCaller,
                  .Close = Member<&File::Close>::Call,
                  .Delete = Member<&File::Delete>::Call,
                  .Read = Member<&File::Read>::Call,
                  .Write = Member<&File::Write>::Call,
                  .GetPosition = Member<&File::GetPosition>::Call,
                  .SetPosition = Member<&File::SetPosition>::Call,
                  .GetInfo = Member<&File::GetInfo>::Call,
                  .SetInfo = Member<&File::SetInfo>::Call,
                  .Flush = Member<&File::Flush>::Call,
                  .OpenEx = nullptr,
                  .ReadEx = nullptr,
                  .WriteEx = nullptr,
                  .FlushEx = nullptr},
                 this};
  }

 private:
  static EFI_STATUS EFIAPI OpenFromCaller(EFI_FILE_PROTOCOL* self, EFI_FILE_PROTOCOL** file, const CHAR16* path,
                                          UINT64 mode, UINT64 attributes) {
    // The return address has to be taken in the function that the caller enters directly; any
    // deeper, it would point into the board's own code.
    const Caller caller(__builtin_return_address(0));
    return Member<&File::Open>::Call(self, file, path, mode, attributes);
  }

  Result<void> Open(EFI_FILE_PROTOCOL** file, const CHAR16* path, UINT64 mode, UINT64 attributes) {
    // Three modes are accepted: read, read with write, and both with create. Write alone is
    // refused, and the attributes matter only when creating.
    const bool creates = mode == (kReadWrite | EFI_FILE_MODE_CREATE);
    const bool writes = creates || mode == kReadWrite;
    if (file == nullptr || path == nullptr || (!writes && mode != EFI_FILE_MODE_READ) ||
        (creates && (attributes & ~EFI_FILE_VALID_ATTR) != 0)) {
      return Error(EFI_INVALID_PARAMETER);
    }
    NoteProgress();
    Result<NodePtr> found = folder_.tree().Find(node_, path);
    // Creates only what is missing. An existing file is opened as it is, and the attributes passed
    // in are ignored.
    if (creates && found.Status() == EFI_NOT_FOUND) return Create(file, path, attributes);
    const NodePtr node = TRY(found);
    // Applies to existing files only: a file just created as read-only still gets a writable
    // handle, and a directory with that attribute can be opened for writing.
    if (writes && !node->is_directory && (TRY(folder_.AttributesOf(node)) & EFI_FILE_READ_ONLY) != 0) {
      return Error(EFI_ACCESS_DENIED);
    }
    *file = TRY(system_.OpenFile(node, writes));
    return {};
  }

  Result<void> Create(EFI_FILE_PROTOCOL** file, std::u16string_view path, UINT64 attributes) {
    const NodePtr node = TRY(folder_.Create(node_, path, attributes));
    const Result<EFI_FILE_PROTOCOL*> opened = system_.OpenFile(node, true);
    if (!opened) {
      // Without memory for the handle the open fails as a whole, so the new node goes again. The
      // caller gets the status of the open, not that of the removal.
      Ignore(folder_.tree().Remove(node));
      return Error(opened.Status());
    }
    *file = *opened;
    return {};
  }

  EFI_STATUS Close() {
    // Copied out because the member is gone once the erase has destroyed this object.
    EFI_FILE_PROTOCOL* protocol = protocol_;
    system_.files_.erase(protocol);  // Destroys this object.
    return gBS->FreePool(protocol);
  }

  EFI_STATUS Delete() {
    // The outcome is kept in a local since nothing in this object may be touched after Close. The
    // handle is closed even if the removal fails, which UEFI reports as a warning.
    const bool removed = static_cast<bool>(folder_.Remove(node_));
    Close();
    return removed ? EFI_SUCCESS : EFI_WARN_DELETE_FAILURE;
  }

  Result<void> Read(UINTN* size, void* buffer) {
    if (size == nullptr) return Error(EFI_INVALID_PARAMETER);
    NoteProgress();
    // Goes ahead of the null check because a directory read may be just a question about the size.
    if (node_->is_directory) return ReadEntry(size, buffer);
    if (*size != 0 && buffer == nullptr) return Error(EFI_INVALID_PARAMETER);
    // The size is zeroed up front, so a read that fails reports no bytes.
    const std::span bytes(static_cast<UINT8*>(buffer), std::exchange(*size, 0));
    *size = TRY(folder_.Read(node_, position_, bytes));
    position_ += *size;
    return {};
  }

  // Entries come in the order of their names, so that those deleted or made meanwhile upset nothing.
  Result<void> ReadEntry(UINTN* size, void* buffer) {
    const NodePtr parent = node_->parent.lock();
    // The root has no parent and so lacks both dot entries. A subdirectory with files a and b
    // gives ".", "..", "a", "b" and then a size of zero.
    if (parent && position_ < 2) {
      TRY(GiveFileInfo(position_ == 0 ? node_ : parent, position_ == 0 ? u"." : u"..", size, buffer));
      // Reached only once the entry was handed out, so after EFI_BUFFER_TOO_SMALL the same entry
      // comes again. The same holds for last_entry_ below.
      ++position_;
      return {};
    }
    const NodePtr entry = TRY(folder_.tree().NextChild(node_, last_entry_));
    if (!entry) {
      *size = 0;
      return {};
    }
    TRY(GiveFileInfo(entry, entry->name, size, buffer));
    last_entry_ = entry->name;
    return {};
  }

  Result<void> Write(UINTN* size, const void* buffer) {
    if (size == nullptr || (*size != 0 && buffer == nullptr)) return Error(EFI_INVALID_PARAMETER);
    NoteProgress();
    const std::span bytes(static_cast<const UINT8*>(buffer), std::exchange(*size, 0));
    if (node_->is_directory) return Error(EFI_UNSUPPORTED);
    if (!writable_) return Error(EFI_ACCESS_DENIED);
    // Either the whole span is written or the call fails with a size of zero and the position
    // unmoved.
    TRY(folder_.Write(node_, position_, bytes));
    *size = bytes.size();
    position_ += bytes.size();
    return {};
  }

  EFI_STATUS GetPosition(UINT64* position) {
    if (position == nullptr) return EFI_INVALID_PARAMETER;
    if (node_->is_directory) return EFI_UNSUPPORTED;
    *position = position_;
    return node_->is_deleted ? EFI_DEVICE_ERROR : EFI_SUCCESS;
  }

  Result<void> SetPosition(UINT64 position) {
    if (node_->is_directory && position != 0) return Error(EFI_UNSUPPORTED);
    if (node_->is_deleted) return Error(EFI_DEVICE_ERROR);
    // A directory never asks for its size here, as the end marker is not zero and was refused
    // above. Other positions are taken without comparing them with the size.
    position_ = position == kEndOfFile ? TRY(folder_.SizeOf(node_)) : position;
    // Together with position zero this starts a directory from its first entry again.
    last_entry_.clear();
    return {};
  }

  Result<void> GetInfo(const EFI_GUID* type, UINTN* size, void* buffer) {
    if (type == nullptr || size == nullptr) return Error(EFI_INVALID_PARAMETER);
    if (*type == EFI_FILE_INFO_ID) return GiveFileInfo(node_, node_->name, size, buffer);
    if (*type == EFI_FILE_SYSTEM_VOLUME_LABEL_ID) {
      return GiveRecord(EFI_FILE_SYSTEM_VOLUME_LABEL{}, 0, folder_.label(), size, buffer);
    }
    if (*type != EFI_FILE_SYSTEM_INFO_ID) return Error(EFI_UNSUPPORTED);
    const Folder::Space space = TRY(folder_.GetSpace());
    EFI_FILE_SYSTEM_INFO info{};
    info.VolumeSize = space.total;
    info.FreeSpace = space.free;
    info.BlockSize = Folder::kClusterSize;
    return GiveRecord(info, SIZE_OF_EFI_FILE_SYSTEM_INFO, folder_.label(), size, buffer);
  }

  Result<void> GiveFileInfo(const NodePtr& node, const std::u16string& name, UINTN* size, void* buffer) {
    return GiveRecord(TRY(folder_.Describe(node)), SIZE_OF_EFI_FILE_INFO, name, size, buffer);
  }

  Result<void> SetInfo(const EFI_GUID* type, UINTN size, const void* buffer) {
    if (type == nullptr || buffer == nullptr) return Error(EFI_INVALID_PARAMETER);
    const std::span record(static_cast<const UINT8*>(buffer), size);
    if (*type == EFI_FILE_SYSTEM_VOLUME_LABEL_ID) return folder_.SetLabel(TRY(NameIn(record, 0)));
    // Only the label is taken from this record; the sizes in it are ignored.
    if (*type == EFI_FILE_SYSTEM_INFO_ID) return folder_.SetLabel(TRY(NameIn(record, SIZE_OF_EFI_FILE_SYSTEM_INFO)));
    if (*type != EFI_FILE_INFO_ID) return Error(EFI_UNSUPPORTED);
    const std::u16string name = TRY(NameIn(record, SIZE_OF_EFI_FILE_INFO));
    EFI_FILE_INFO wanted{};
    // NameIn has already made sure that the record holds this many bytes, so it must run first.
    std::memcpy(&wanted, record.data(), SIZE_OF_EFI_FILE_INFO);
    return SetFileInfo(wanted, name);
  }

  // A handle that is open for reading can change only the attributes. The host lets nobody set a creation time.
  Result<void> SetFileInfo(const EFI_FILE_INFO& wanted, std::u16string_view name) {
    const EFI_FILE_INFO current = TRY(folder_.Describe(node_));
    const std::optional<Instant> accessed = TRY(TimeToSet(wanted.LastAccessTime, current.LastAccessTime));
    const std::optional<Instant> modified = TRY(TimeToSet(wanted.ModificationTime, current.ModificationTime));
    const bool renames = name != node_->name;
    const bool resizes = wanted.FileSize != current.FileSize;
    // The arguments are checked in full before the first change, so a refused request leaves the
    // file as it was.
    if ((wanted.Attribute & ~EFI_FILE_VALID_ATTR) != 0) return Error(EFI_INVALID_PARAMETER);
    // The exclusive or leaves the bits that differ: turning 0x20 into 0x30 leaves 0x10, the
    // directory bit, and is denied.
    if (((wanted.Attribute ^ current.Attribute) & EFI_FILE_DIRECTORY) != 0 || (resizes && node_->is_directory) ||
        ((renames || resizes) && !writable_)) {
      return Error(EFI_ACCESS_DENIED);
    }
    if (renames) TRY(folder_.tree().Move(node_, name));
    if (resizes) TRY(folder_.Resize(node_, wanted.FileSize));
    // Follows the resize, which would otherwise overwrite the modification time on the host. A
    // read-only handle skips the times without an error.
    if (writable_) TRY(folder_.SetTimes(node_, accessed, modified));
    return folder_.SetAttributes(node_, wanted.Attribute);
  }

  // What has been written is with the host already.
  EFI_STATUS Flush() {
    if (node_->is_deleted) return EFI_DEVICE_ERROR;
    return writable_ ? EFI_SUCCESS : EFI_ACCESS_DENIED;
  }

  FileSystem& system_;
  Folder& folder_;
  // Pool memory that Close frees; destroying the File alone leaves it allocated.
  Protocol* protocol_;
  NodePtr node_;
  bool writable_;
  UINT64 position_ = 0;        // In a directory, how many of "." and ".." have been read.
  std::u16string last_entry_;  // The name that a directory gave last.
};

FileSystem::FileSystem(Folder& folder)
    : folder_(folder), protocol_{{EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_REVISION, OpenVolumeFromCaller}, this} {}

// Defined here because files_ can destroy its elements only where File is a complete type.
FileSystem::~FileSystem() = default;

// Frees no pool, so protocol tables that callers still hold must not be used afterwards.
void FileSystem::ForgetOpenFiles() { files_.clear(); }

EFI_STATUS EFIAPI FileSystem::OpenVolumeFromCaller(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* self, EFI_FILE_PROTOCOL** root) {
  const Caller caller(__builtin_return_address(0));
  return Member<&FileSystem::OpenVolume>::Call(self, root);
}

// There is no mode to ask for, so the root handle is always writable.
Result<void> FileSystem::OpenVolume(EFI_FILE_PROTOCOL** root) {
  if (root == nullptr) return Error(EFI_INVALID_PARAMETER);
  *root = TRY(OpenFile(folder_.tree().root(), true));
  return {};
}

// The protocol is pool of the caller, so a file left open shows as a leak and one used after Close as freed memory.
Result<EFI_FILE_PROTOCOL*> FileSystem::OpenFile(NodePtr node, bool writable) {
  // An image's own call is the common case, and its return address is known already; from the board's code, the stack
  // tells which image the board is serving.
  Account& caller = AccountAt(caller_);
  Account& owner = &caller != &BoardAccount() ? caller : AccountAt(CallingAddress());
  auto* protocol = static_cast<File::Protocol*>(AllocateFor(owner, sizeof(File::Protocol)));
  if (protocol == nullptr) return Error(EFI_OUT_OF_RESOURCES);
  // The constructor writes the table, so this has to come before the pointer is handed out.
  files_[protocol] = std::make_unique<File>(*this, protocol, std::move(node), writable);
  return protocol->get();
}

}  // namespace board

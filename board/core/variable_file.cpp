/*
 * Keeps the non-volatile variables in one checksummed file that is written as a whole. A write
 * fills a draft beside the file, syncs it and renames it over the old one. A read takes away a
 * leftover draft, then checks the signature, the checksum and each record before it hands out a
 * store.
 */
#include "board/core/variable_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "board/core/descriptor.h"
#include "board/core/tables.h"
#include "lib/base/bytes.h"

namespace board {
namespace {

constexpr std::string_view kSignature = "ORVIXNV1";
constexpr off_t kLargestFile = 64 << 20;
constexpr mode_t kPrivate = 0600;  // Some variables are secrets.

// Goes into the file byte for byte, so the order and sizes of these members are the file format:
// 16 + 4 + 4 + 4 = 28 bytes without padding.
struct RecordHeader {
  EFI_GUID vendor;
  UINT32 attributes;
  UINT32 name_length;
  UINT32 data_size;
};

Result<Variable> DecodeRecord(ByteReader& reader) {
  const auto header = TRY(reader.Read<RecordHeader>());
  const ByteSpan name = TRY(reader.ReadBytes(header.name_length * sizeof(CHAR16)));
  const ByteSpan data = TRY(reader.ReadBytes(header.data_size));
  Variable variable{
      {header.vendor, std::u16string(header.name_length, 0)}, header.attributes, {data.begin(), data.end()}};
  std::memcpy(variable.name.text.data(), name.data(), name.size());
  // Neither is ever written: a variable without data is a deleted one, and SaveWith leaves
  // volatile ones out.
  if (data.empty() || !variable.IsNonVolatile()) return Error(EFI_VOLUME_CORRUPTED);
  if (!IsVariableName(variable.name.text) || !CheckVariableAttributes(variable.attributes) ||
      variable.Footprint() > kLargestVariable) {
    return Error(EFI_BAD_BUFFER_SIZE);
  }
  return variable;
}

Result<VariableStore> Decode(ByteSpan bytes) {
  VariableStore store;
  if (bytes.empty()) return store;
  const ByteSpan body = TRY(Slice(bytes, 0, bytes.size() - sizeof(UINT32)));
  ByteReader reader(body);
  // Reading the signature also moves the reader on to the first record.
  if (!BytesEqual(TRY(reader.ReadBytes(kSignature.size())), BytesOf(kSignature)) ||
      TRY(ReadAt<UINT32>(bytes, body.size())) != Crc32(body)) {
    return Error(EFI_VOLUME_CORRUPTED);
  }
  while (!reader.AtEnd()) {
    Variable variable = TRY(DecodeRecord(reader));
    // Put would quietly replace the first variable by the second, so a repeated name has to be
    // caught before it.
    if (store.Find(variable.name.View()) != store.end()) return Error(EFI_BAD_BUFFER_SIZE);
    store.Put(std::move(variable));
  }
  if (store.Footprint(true) > kVariableCapacity) return Error(EFI_BAD_BUFFER_SIZE);
  return store;
}

std::vector<UINT8> Encode(std::span<const Variable* const> variables) {
  std::vector<UINT8> bytes;
  const auto append = [&bytes](ByteSpan part) { bytes.insert(bytes.end(), part.begin(), part.end()); };
  append(BytesOf(kSignature));
  for (const Variable* variable : variables) {
    append(BytesOf(RecordHeader{variable->name.vendor, variable->attributes,
                                static_cast<UINT32>(variable->name.text.size()),
                                static_cast<UINT32>(variable->data.size())}));
    append(BytesOf(variable->name.text));
    append(variable->data);
  }
  // The checksum is computed before append runs, so it covers everything but itself.
  append(BytesOf(Crc32(bytes)));
  return bytes;
}

std::string DraftOf(const std::filesystem::path& path) { return path.string() + ".new"; }

// The lock keeps two boards from sharing the draft.
Result<Descriptor> LockFolderOf(const std::filesystem::path& path) {
  // The lock belongs to the open folder and lasts until its descriptor is closed, so a caller must
  // keep the result for as long as it works on the draft. The path needs a folder part, since open
  // fails on an empty one.
  Descriptor directory(open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  TRY(CheckHost(directory.get()));
  flock(directory.get(), LOCK_EX);
  return directory;
}

}  // namespace

Result<VariableStore> ReadVariableFile(const std::filesystem::path& path) {
  // The file itself is whole either way, since the draft only ever replaces it by a rename.
  if (const Result<Descriptor> folder = LockFolderOf(path)) {
    // The lock is held for this block alone. If the folder can't be locked, the draft stays and
    // the read goes on.
    if (unlink(DraftOf(path).c_str()) != 0 && errno != ENOENT) return Error(EFI_DEVICE_ERROR);
  }
  // O_NONBLOCK keeps the open from waiting for a writer if the path is a FIFO, which the check for
  // a regular file then refuses.
  const Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file && errno == ENOENT) return VariableStore();
  struct stat status{};
  TRY(CheckHost(fstat(file.get(), &status)));
  if (!S_ISREG(status.st_mode) || status.st_size > kLargestFile) return Error(EFI_VOLUME_CORRUPTED);
  std::vector<UINT8> bytes(static_cast<size_t>(status.st_size));
  bytes.resize(TRY(ReadFully(file.get(), 0, bytes)));
  Result<VariableStore> store = Decode(bytes);
  // Other decoding errors, such as a record that runs past the end, become EFI_VOLUME_CORRUPTED,
  // which leaves the caller two kinds of bad file to tell apart.
  if (!store && store.Status() != EFI_BAD_BUFFER_SIZE) return Error(EFI_VOLUME_CORRUPTED);
  return store;
}

Result<void> WriteVariableFile(const std::filesystem::path& path, std::span<const Variable* const> variables) {
  // The draft has a fixed name, so that what a killed board left is found and taken away.
  const Descriptor folder = TRY(LockFolderOf(path));
  const std::string draft_path = DraftOf(path);
  // O_NOFOLLOW makes the open fail on a symbolic link in the draft's place, rather than write to
  // its target.
  const Descriptor draft(open(draft_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, kPrivate));
  TRY(CheckHost(draft.get()));
  TRY(WriteFully(draft.get(), 0, Encode(variables)));
  // The data must reach the disk before the rename, or a power failure could leave the final name
  // on an incomplete file.
  TRY(CheckHost(fdatasync(draft.get())));
  return CheckHost(std::rename(draft_path.c_str(), path.c_str()));
}

}  // namespace board

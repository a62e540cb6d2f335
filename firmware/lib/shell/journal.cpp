#include "lib/shell/journal.h"

#include <algorithm>
#include <array>

#include "lib/base/tables.h"
#include "lib/services/protocol.h"
#include "lib/shell/chunks.h"

// Names here are terminated, and lead from the `base` that comes with them: a volume's root, or the directory of the
// files that they name.

namespace {

// The table of running replacements that the shells share. Its signature and capacity let a shell refuse a table
// that it didn't lay out as it would.
constexpr EFI_GUID kRunningReplacementsGuid = {
    0x6f72766e, 0x7270, 0x4c61, {0x93, 0x1e, 0x52, 0x75, 0x6e, 0x52, 0x65, 0x70}};
constexpr UINT64 kRunningSignature = 0x474E494E4E555258;  // "XRUNNING"
// Room for every shell that may nest, each in the middle of a few replacements.
constexpr UINT32 kRunningCapacity = 32;

struct RunningTable {
  UINT64 signature;
  UINT32 capacity;
  UINT32 reserved;
  std::array<UINT64, kRunningCapacity> stamps;  // 0 marks a free place
};

constinit RunningTable gOwnRunningTable = {kRunningSignature, kRunningCapacity, 0, {}};

// The shared table where a shell has installed one of this layout, else this image's own: without a share, as where
// the firmware takes no table, the replacements of this image are still known to it.
std::span<UINT64> RunningStamps() {
  auto* const table = static_cast<RunningTable*>(FindConfigurationTable(kRunningReplacementsGuid));
  if (table == nullptr || table->signature != kRunningSignature || table->capacity != kRunningCapacity) {
    return gOwnRunningTable.stamps;
  }
  return table->stamps;
}

// Fails with EFI_OUT_OF_RESOURCES when too many run at once.
Result<void> MarkRunning(UINT64 stamp) {
  const std::span<UINT64> stamps = RunningStamps();
  const auto free = std::ranges::find(stamps, UINT64{0});
  if (free == stamps.end()) return Error(EFI_OUT_OF_RESOURCES);
  *free = stamp;
  return {};
}

void UnmarkRunning(UINT64 stamp) {
  const std::span<UINT64> stamps = RunningStamps();
  if (const auto running = std::ranges::find(stamps, stamp); running != stamps.end()) {
    *running = 0;
  }
}

}  // namespace

bool IsRunning(UINT64 stamp) {
  const std::span<UINT64> stamps = RunningStamps();
  return std::ranges::find(stamps, stamp) != stamps.end();
}

RunningReplacementsShare::RunningReplacementsShare() {
  if (FindConfigurationTable(kRunningReplacementsGuid) != nullptr) return;
  gOwnRunningTable.stamps = {};
  is_installed_ = !EFI_ERROR(gBS->InstallConfigurationTable(&kRunningReplacementsGuid, &gOwnRunningTable));
}

RunningReplacementsShare::~RunningReplacementsShare() {
  if (is_installed_) gBS->InstallConfigurationTable(&kRunningReplacementsGuid, nullptr);
}

Result<Journal> Journal::Claim(FileRef base, TextView target) {
  // A slot whose every salt meets a stranger's file passes its turn to the next.
  for (size_t slot = 0; slot < kJournalSlots; ++slot) {
    const SideFiles first = TRY(SideFilesOf(target, slot));
    if (TRY(IsTaken(base, first.journal))) continue;
    for (UINT8 salt = 0; salt <= kSideFileSalts; ++salt) {
      SideFiles names = TRY(SideFilesOf(target, slot, salt));
      if (TRY(IsTaken(base, names.fresh)) || TRY(IsTaken(base, names.aside))) continue;
      const UINT64 stamp = NewJournalStamp();
      TRY(MarkRunning(stamp));
      Journal journal(base, std::move(names), stamp);
      journal.file_ = TRY(base.Open(CStrOf(journal.names_.journal), kFileCreate, kJournalAttributes));
      TRY(WriteJournalHeader(journal.file_, LastNameOf(journal.names_.target), salt, stamp));
      TRY(journal.file_.Flush());
      return journal;
    }
  }
  return Error(EFI_ACCESS_DENIED);
}

void Journal::Finish() {
  if (!std::exchange(is_owned_, false)) return;
  DiscardSideFiles(base_, names_, std::move(file_));
  UnmarkRunning(stamp_);
}

Result<void> Journal::Commit(UINT64 attributes) {
  TRY(file_.Seek(TRY(file_.Info())->FileSize));
  TRY(WriteJournalCommitment(file_, attributes));
  return file_.Flush();
}

File Journal::HandOver() {
  if (std::exchange(is_owned_, false)) UnmarkRunning(stamp_);
  return std::move(file_);
}

void Journal::Release() {
  if (!std::exchange(is_owned_, false)) return;
  Ignore(file_.Close());
  UnmarkRunning(stamp_);
}

Result<void> CopyNewOver(FileRef base, const SideFiles& names, UINT64 attributes, File journal) {
  const Result<void> copied = [&]() -> Result<void> {
    const File fresh = TRY(base.Open(CStrOf(names.fresh)));
    return CopyOver(base, fresh, names.target, attributes);
  }();
  if (copied) {
    DiscardSideFiles(base, names, std::move(journal));
    return {};
  }
  const Result<void> restored =
      TRY(IsTaken(base, names.aside)) ? CopyOver(base, names.aside, names.target) : RemoveIfThere(base, names.target);
  if (restored) DiscardSideFiles(base, names, std::move(journal));
  return copied;
}

void DiscardSideFiles(FileRef base, const SideFiles& names, File journal) {
  const bool fresh_gone = RemoveIfThere(base, names.fresh).Ok();
  const bool aside_gone = RemoveIfThere(base, names.aside).Ok();
  if (fresh_gone && aside_gone && journal) Ignore(journal.Delete());
}

Result<void> Rename(FileRef base, TextView from, TextView to) {
  const File file = TRY(base.Open(CStrOf(from), kFileReadWrite));
  return file.SetInfo(TRY(TRY(file.Info()).WithName(to)));
}

Result<void> CopyOver(FileRef base, FileRef source, TextView name, UINT64 attributes) {
  TRY(RemoveIfThere(base, name));
  const File copy = TRY(base.Open(CStrOf(name), kFileCreate, attributes & ~(EFI_FILE_DIRECTORY | EFI_FILE_READ_ONLY)));
  TRY(source.Seek(0));
  TRY(ForEachChunk(source, [&](ByteSpan chunk) { return copy.Write(chunk); }));
  return copy.Flush();
}

Result<void> CopyOver(FileRef base, TextView source, TextView name) {
  const File from = TRY(base.Open(CStrOf(source)));
  return CopyOver(base, from, name, TRY(from.Info())->Attribute);
}

Result<bool> IsTaken(FileRef base, TextView name) {
  const EFI_STATUS status = base.Open(CStrOf(name)).Status();
  if (status != EFI_SUCCESS && status != EFI_NOT_FOUND) return Error(status);
  return status == EFI_SUCCESS;
}

Result<void> RemoveIfThere(FileRef base, TextView name) {
  Result<File> file = base.Open(CStrOf(name), kFileReadWrite);
  if (file.Status() == EFI_NOT_FOUND) return {};
  return TRY(std::move(file)).Delete();
}

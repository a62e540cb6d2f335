/*
 * Takes SMBIOS tables from a dump or the built-in set and offers them to UEFI code in two ways.
 * ParseSmbiosDump copies the entry points and structures out of the file, and the constructor
 * takes the protocol's version from them. PowerOn then puts the structures in runtime memory,
 * patches the event log address there and publishes entry points that lead to that copy. GetNext
 * walks records_, whose pointers go into the same copy, so it finds nothing before PowerOn has
 * run.
 */
#include "board/devices/smbios/smbios.h"

#include <algorithm>
#include <numeric>

#include "board/core/decline.h"
#include "board/core/file_bytes.h"
#include "board/core/machine.h"
#include "board/core/mapped_file.h"
#include "board/core/pages.h"
#include "lib/base/tables.h"
#include "uefi/configuration_tables.h"

namespace board {
namespace {

constexpr size_t kLargestTable = size_t{16} << 20;
constexpr size_t kLogAddressOffset = 0x10;

// Asks for one byte more than it needs, so that an empty input is still a nonzero request and an
// empty result means failure.
std::span<UINT8> CopyToRam(std::span<const UINT8> bytes) {
  const std::span<UINT8> pages = TakePages(EfiRuntimeServicesData, bytes.size() + 1);
  if (pages.empty()) Crash("no room for the SMBIOS tables");
  std::ranges::copy(bytes, pages.begin());
  return pages.first(bytes.size());
}

// The memory must lie below 4 GiB, because the cast keeps only the low 32 bits.
UINT32 AddressOf(std::span<UINT8> ram) { return static_cast<UINT32>(reinterpret_cast<uintptr_t>(ram.data())); }

template <typename Entry>
std::span<const UINT8> EntryBytes(const Entry& entry) {
  return {reinterpret_cast<const UINT8*>(&entry), sizeof(entry)};
}

// Changes `checksum`, which is one of `bytes`, so that they add up to zero.
void Balance(UINT8& checksum, std::span<const UINT8> bytes) {
  // The sum includes the old checksum, which therefore needs no clearing first. With 0x10, 0x20
  // and an old checksum of 0x05 the sum is 0x35, the new checksum is 0xD0, and the bytes add up to
  // 0x100, which is zero in a byte.
  checksum = static_cast<UINT8>(checksum - std::accumulate(bytes.begin(), bytes.end(), 0));
}

template <typename Entry>
void Publish(const EFI_GUID& guid, Entry entry, UINT32 table) {
  entry.TableAddress = table;
  // The inner checksum has to be settled first, since it is one of the bytes that the outer one
  // covers.
  if constexpr (requires { entry.IntermediateChecksum; }) {
    Balance(entry.IntermediateChecksum, EntryBytes(entry).subspan(offsetof(Entry, IntermediateAnchorString)));
  }
  Balance(entry.EntryPointStructureChecksum, EntryBytes(entry));
  gBS->InstallConfigurationTable(&guid, CopyToRam(EntryBytes(entry)).data());
}

// The whole structures, up to the one that ends the table.
std::vector<EFI_SMBIOS_TABLE_HEADER*> FindRecords(std::span<UINT8> rest) {
  std::vector<EFI_SMBIOS_TABLE_HEADER*> records;
  while (rest.size() >= sizeof(EFI_SMBIOS_TABLE_HEADER)) {
    auto* record = reinterpret_cast<EFI_SMBIOS_TABLE_HEADER*>(rest.data());
    if (record->Length < sizeof(*record) || record->Length > rest.size()) break;
    // Strings follow the fixed part and end with two zero bytes, which are there even without
    // strings. A record of Length 4 followed by "A", 0, 0 thus puts the next one at offset 7.
    const auto closing = std::ranges::search_n(rest.subspan(record->Length), 2, 0);
    if (closing.empty()) break;
    records.push_back(record);
    if (record->Type == EFI_SMBIOS_TYPE_END_OF_TABLE) break;
    rest = {closing.end(), rest.end()};
  }
  return records;
}

}  // namespace

Result<SmbiosTables> ParseSmbiosDump(std::span<const UINT8> file) {
  const std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
  SmbiosTables tables;
  UINT64 offset = 0;
  size_t size = 0;
  if (text.starts_with("_SM3_")) {
    const auto& entry = tables.entry_64.emplace(TRY(RecordAt<SMBIOS_TABLE_3_0_ENTRY_POINT>(file, 0)));
    offset = entry.TableAddress;
    size = entry.TableMaximumSize;
  } else if (text.starts_with("_SM_")) {
    const auto& entry = tables.entry_32.emplace(TRY(RecordAt<SMBIOS_TABLE_ENTRY_POINT>(file, 0)));
    offset = entry.TableAddress;
    size = entry.TableLength;
  }
  // An offset of zero also stands for a file that began with neither anchor. The size is checked
  // before it is used to allocate.
  if (offset == 0 || offset > file.size() || size > kLargestTable) return Error(EFI_LOAD_ERROR);
  tables.structures.assign(file.begin() + static_cast<ptrdiff_t>(offset), file.end());
  // Cuts off what follows the table, or pads a short file with zeros: 100 bytes for a stated size
  // of 120 gain 20. FindRecords stops at such padding, where Length is zero.
  tables.structures.resize(size);
  return tables;
}

SmbiosTables LoadSmbios(const std::string& path) {
  if (path.empty()) return BuiltInSmbios();
  const std::optional<MappedFile> file = MappedFile::Open(path);
  if (!file) RefuseInput("cannot read " + path);
  Result<SmbiosTables> tables = ParseSmbiosDump(file->bytes());
  if (!tables) RefuseInput(path + " is not the output of dmidecode --dump-bin");
  return std::move(*tables);
}

Smbios::Smbios(SmbiosTables tables) : tables_(std::move(tables)) {
  Decline(protocol_.Add, protocol_.UpdateString, protocol_.Remove);
  const auto take_version = [this](const auto& entry) {
    if (!entry) return;
    protocol_.MajorVersion = entry->MajorVersion;
    protocol_.MinorVersion = entry->MinorVersion;
  };
  // The order matters: with both entry points present, the version of entry_64 wins.
  take_version(tables_.entry_32);
  take_version(tables_.entry_64);
}

void Smbios::PowerOn() {
  const std::span<UINT8> table = CopyToRam(tables_.structures);
  records_ = FindRecords(table);
  for (EFI_SMBIOS_TABLE_HEADER* record : records_) {
    if (record->Type != EFI_SMBIOS_TYPE_SYSTEM_EVENT_LOG || tables_.event_log.empty()) continue;
    const UINT32 address = AddressOf(CopyToRam(tables_.event_log));
    // Copied bytewise because records follow each other without padding, so the field may be
    // unaligned.
    std::memcpy(reinterpret_cast<UINT8*>(record) + kLogAddressOffset, &address, sizeof(address));
  }
  if (tables_.entry_32) Publish(SMBIOS_TABLE_GUID, *tables_.entry_32, AddressOf(table));
  if (tables_.entry_64) Publish(SMBIOS3_TABLE_GUID, *tables_.entry_64, AddressOf(table));
  EFI_HANDLE handle = nullptr;
  gBS->InstallProtocolInterface(&handle, &EFI_SMBIOS_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, protocol_.get());
}

EFI_STATUS Smbios::GetNext(EFI_SMBIOS_HANDLE* handle, const EFI_SMBIOS_TYPE* type, EFI_SMBIOS_TABLE_HEADER** record,
                           EFI_HANDLE* producer) {
  if (handle == nullptr || record == nullptr) return EFI_INVALID_PARAMETER;
  // Behind the last record of that handle, so that a table with duplicates still comes to an end.
  const auto given = std::ranges::find_if(records_.rbegin(), records_.rend(),
                                          [handle](const auto* other) { return other->Handle == *handle; });
  // A handle that no record has leads to the end, and so to EFI_NOT_FOUND. With handles 1, 2, 2,
  // 3, a caller that passes 2 gets 3.
  auto first = given == records_.rend() ? records_.end() : given.base();
  if (*handle == SMBIOS_HANDLE_PI_RESERVED) first = records_.begin();
  // A record with the reserved handle is passed over, since giving that handle back would start
  // the walk again.
  const auto next = std::find_if(first, records_.end(), [type](const auto* other) {
    return other->Handle != SMBIOS_HANDLE_PI_RESERVED && (type == nullptr || other->Type == *type);
  });
  *handle = next == records_.end() ? SMBIOS_HANDLE_PI_RESERVED : (*next)->Handle;
  if (next == records_.end()) return EFI_NOT_FOUND;
  *record = *next;
  if (producer != nullptr) *producer = nullptr;
  return EFI_SUCCESS;
}

}  // namespace board

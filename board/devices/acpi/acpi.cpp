/*
 * Publishes ACPI tables through one RootTables block that is allocated at power-on. Install and
 * Uninstall change the map of copied tables and then have WriteRootTables rebuild the block in
 * place, so the address in the configuration table stays good until power-off.
 */
#include "board/devices/acpi/acpi.h"

#include <algorithm>
#include <numeric>

#include "lib/base/bytes.h"
#include "lib/base/tables.h"
#include "uefi/configuration_tables.h"

namespace board {
namespace {

using RootPointer = EFI_ACPI_ROOT_SYSTEM_DESCRIPTION_POINTER;
using Header = EFI_ACPI_DESCRIPTION_HEADER;

// Sizes both entry arrays. Install refuses a 65th table, which keeps WriteRootTables inside them.
constexpr size_t kMostTables = 64;

// Packed because entries must directly follow their header. Unpacked, long_entries would move from
// offset 364 to 368, to be aligned for 8 bytes.
struct [[gnu::packed]] RootTables {
  RootPointer pointer;
  Header rsdt;
  UINT32 short_entries[kMostTables];
  Header xsdt;
  UINT64 long_entries[kMostTables];
};

template <typename Number>
Number Letters(AsciiView text) {
  return *ReadAt<Number>(BytesOf(text));
}

UINT8 Checksum(const void* start, size_t size) {
  const ByteSpan bytes = BytesAt(start, size);
  // The negated sum brings the total to 0 modulo 256: bytes that add up to 0x1F0 give 0x10.
  return static_cast<UINT8>(-std::accumulate(bytes.begin(), bytes.end(), 0U));
}

// The entries follow the header, and are in place.
void Seal(Header& header, AsciiView signature, size_t entries_size) {
  header = {.Signature = Letters<UINT32>(signature),
            .Length = static_cast<UINT32>(sizeof(header) + entries_size),
            .Revision = 1,
            .OemId = {'O', 'R', 'V', 'I', 'X', ' '},
            .OemTableId = Letters<UINT64>("HOSTED  ")};
  // The assignment left Checksum at 0, so the sum is taken as if the field were empty.
  header.Checksum = Checksum(&header, header.Length);
}

// The limit lets an address fit the 32-bit entries of the RSDT and RsdtAddress without loss.
Result<Pages> LowPages(size_t size) { return Pages::Allocate(EfiACPIReclaimMemory, size, UINT32_MAX); }

}  // namespace

Acpi::Acpi() : protocol_{{Member<&Acpi::Install>::Call, Member<&Acpi::Uninstall>::Call}, this} {}

void Acpi::PowerOn() {
  root_ = *LowPages(sizeof(RootTables));
  WriteRootTables();
  gBS->InstallConfigurationTable(&EFI_ACPI_20_TABLE_GUID, root_.Span().data());
  EFI_HANDLE handle = nullptr;
  gBS->InstallMultipleProtocolInterfaces(&handle, &EFI_ACPI_TABLE_PROTOCOL_GUID, protocol_.get(), nullptr);
}

void Acpi::PowerOff() {
  tables_.clear();
  root_ = {};
}

Result<void> Acpi::Install(const void* table, UINTN size, UINTN* key) {
  // The size test comes before Length is read, so a buffer shorter than a header isn't looked
  // into.
  if (table == nullptr || key == nullptr || size < sizeof(Header) ||
      static_cast<const Header*>(table)->Length != size) {
    return Error(EFI_INVALID_PARAMETER);
  }
  if (tables_.size() == kMostTables) return Error(EFI_OUT_OF_RESOURCES);
  Pages copy = TRY(LowPages(size));
  std::ranges::copy(BytesAt(table, size), copy.Span().begin());
  *key = ++last_key_;
  // Keys count up from 1 and aren't handed out again after Uninstall, so an old key can't remove a
  // newer table.
  tables_[*key] = std::move(copy);
  WriteRootTables();
  return {};
}

Result<void> Acpi::Uninstall(UINTN key) {
  if (tables_.erase(key) == 0) return Error(EFI_NOT_FOUND);
  WriteRootTables();
  return {};
}

void Acpi::WriteRootTables() const {
  RootTables root{};
  size_t count = 0;
  for (const auto& [key, table] : tables_) {
    root.short_entries[count] = static_cast<UINT32>(table.Address());
    root.long_entries[count++] = table.Address();
  }
  // Lengths cover the used entries only: three tables add 12 bytes here and 24 to the XSDT.
  Seal(root.rsdt, "RSDT", count * sizeof(UINT32));
  Seal(root.xsdt, "XSDT", count * sizeof(UINT64));
  root.pointer = {.Signature = Letters<UINT64>("RSD PTR "),
                  .Revision = 2,
                  .RsdtAddress = static_cast<UINT32>(root_.Address() + offsetof(RootTables, rsdt)),
                  .Length = sizeof(RootPointer),
                  .XsdtAddress = root_.Address() + offsetof(RootTables, xsdt)};
  std::ranges::copy(root.rsdt.OemId, root.pointer.OemId);
  // This sum covers the first 20 bytes only. The extended one covers the whole structure, this
  // checksum included, so it must come second.
  root.pointer.Checksum = Checksum(&root.pointer, offsetof(RootPointer, Length));
  root.pointer.ExtendedChecksum = Checksum(&root.pointer, sizeof(RootPointer));
  WriteAt(root_.Span(), 0, root);
}

}  // namespace board

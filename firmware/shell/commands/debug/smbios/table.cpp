#include "shell/commands/debug/smbios/table.h"

namespace shell::debug1::smbios {
namespace {

enum class WalkEnd { kLastByte, kEndOfTable };

bool HasEnded(const Table& table) {
  return !table.structures.empty() && table.structures.back().Type() == EFI_SMBIOS_TYPE_END_OF_TABLE;
}

Result<Table> Walk(const auto& entry, size_t size, WalkEnd end) {
  if (entry.TableAddress == 0) return Error(EFI_VOLUME_CORRUPTED);
  Table table = {.version = Version(entry.MajorVersion, entry.MinorVersion)};
  ByteSpan rest = BytesAt(reinterpret_cast<const void*>(UINTN{entry.TableAddress}), size);
  while (!rest.empty() && !(end == WalkEnd::kEndOfTable && HasEnded(table))) {
    const Result<Structure> structure = Structure::Parse(rest);
    if (!structure) break;
    TRY(table.structures.Append(*structure));
    rest = rest.subspan(structure->Whole().size());
  }
  table.is_cut_short = !rest.empty() && !HasEnded(table);
  return table;
}

}  // namespace

Result<Structure> Structure::Parse(ByteSpan rest) {
  const auto header = TRY(ReadAt<EFI_SMBIOS_TABLE_HEADER>(rest));
  if (header.Length < sizeof(header) || header.Length > rest.size()) return Error(EFI_VOLUME_CORRUPTED);
  for (size_t last = header.Length + 1; last < rest.size(); ++last) {
    if (rest[last - 1] == 0 && rest[last] == 0) return Structure(rest.first(last + 1));
  }
  // A table's size need not count more of its last structure than the header.
  if (header.Type == EFI_SMBIOS_TYPE_END_OF_TABLE) return Structure(rest.first(header.Length));
  return Error(EFI_VOLUME_CORRUPTED);
}

std::optional<UINT64> Structure::Number(size_t offset, size_t size) const {
  const Result<ByteSpan> field = Slice(Formatted(), offset, size);
  if (!field) return std::nullopt;
  UINT64 value = 0;
  __builtin_memcpy(&value, field->data(), size);
  return value;
}

std::optional<AsciiView> Structure::SmbiosStringAt(size_t number) const {
  ByteReader strings(bytes_.subspan(Formatted().size()));
  // The last byte only closes the set.
  for (size_t index = 1; index <= number && strings.Remaining() > 1; ++index) {
    const AsciiView text = *strings.ReadAscii();
    if (index == number) return text;
  }
  return std::nullopt;
}

Result<Table> ReadTable(const SMBIOS_TABLE_ENTRY_POINT& entry) {
  if (AnchorText(entry.AnchorString) != "_SM_") return Error(EFI_VOLUME_CORRUPTED);
  Table table = TRY(Walk(entry, entry.TableLength, WalkEnd::kLastByte));
  table.count = entry.NumberOfSmbiosStructures;
  if (table.count <= table.structures.size()) table.is_cut_short = false;
  return table;
}

Result<Table> ReadTable(const SMBIOS_TABLE_3_0_ENTRY_POINT& entry) {
  if (AnchorText(entry.AnchorString) != "_SM3_") return Error(EFI_VOLUME_CORRUPTED);
  Table table = TRY(Walk(entry, entry.TableMaximumSize, WalkEnd::kEndOfTable));
  if (!HasEnded(table)) return Error(EFI_VOLUME_CORRUPTED);
  table.count = table.structures.size();
  return table;
}

}  // namespace shell::debug1::smbios

// smbiosview: shows the structures behind each SMBIOS entry point, or statistics of them.

#include <algorithm>

#include "lib/services/protocol.h"
#include "lib/shell/numbers.h"
#include "shell/commands/debug/messages.h"
#include "shell/commands/debug/smbios/printers.h"
#include "shell/core/state/hex_dump.h"
#include "uefi/configuration_tables.h"

namespace shell::debug1 {
namespace smbios {
namespace {

constexpr SHELL_OPTION_ROW kOptions[] = {{u"-t", OptionValue}, {u"-h", OptionValue}, {u"-s"}, {u"-a"}};

constexpr UINT8 kAnyType = 254;
constexpr UINT16 kNoStructure = 0xFFFF;

// "-a" lasts for the rest of the shell's life.
constinit ShowLevel gShowLevel = SHOW_DETAIL;
constexpr TextView kStatisticsRule = u"============================================================";
constexpr TextView kViewRule = kStatisticsRule.substr(3);

struct Query {
  UINT8 type = kAnyType;
  std::optional<UINT16> handle;
  bool wants_statistics;
  ShowLevel level;
};

const CHAR8* ShowLevelName(ShowLevel level) {
  static constexpr const CHAR8* kNames[] = {"SHOW_NONE", "SHOW_OUTLINE", "SHOW_NORMAL", "SHOW_DETAIL", "SHOW_ALL"};
  return kNames[level];
}

void PrintAnchorAndVersion(const Invocation& call, const auto& entry) {
  call.Print(msg::kSmbiosAnchorString, AnchorText(entry.AnchorString));
  call.Print(msg::kSmbiosEpsChecksum, entry.EntryPointStructureChecksum);
  call.Print(msg::kSmbiosEntryPointLen, entry.EntryPointLength);
  call.Print(msg::kSmbiosVersion, entry.MajorVersion, entry.MinorVersion);
}

Result<void> PrintEntryPoint(const Invocation& call, const SMBIOS_TABLE_ENTRY_POINT& entry) {
  call.Print(msg::kSmbiosEntryPoint32);
  PrintAnchorAndVersion(call, entry);
  call.Print(msg::kSmbiosNumberOfStructures, UINT16{entry.NumberOfSmbiosStructures});
  call.Print(msg::kSmbiosMaxStructSize, UINT16{entry.MaxStructureSize});
  call.Print(msg::kSmbiosTableAddress, UINT32{entry.TableAddress});
  call.Print(msg::kSmbiosTableLength, UINT16{entry.TableLength});
  call.Print(msg::kSmbiosEntryPointRevision, entry.EntryPointRevision);
  call.Print(msg::kSmbiosBcdRevision, entry.SmbiosBcdRevision);
  call.Print(msg::kSmbiosInterAnchor, AnchorText(entry.IntermediateAnchorString));
  call.Print(msg::kSmbiosInterChecksum, entry.IntermediateChecksum);
  call.Print(msg::kSmbiosFormattedArea);
  TRY(ShellCommandHexDump(2, 0, entry.FormattedArea));
  return ShellLibPrint(u"\n");
}

Result<void> PrintEntryPoint(const Invocation& call, const SMBIOS_TABLE_3_0_ENTRY_POINT& entry) {
  call.Print(msg::kSmbiosEntryPoint64);
  PrintAnchorAndVersion(call, entry);
  call.Print(msg::kSmbiosDocumentRevision, entry.DocRev);
  call.Print(msg::kSmbiosTableMaxSize, UINT32{entry.TableMaximumSize});
  call.Print(msg::kSmbiosTableAddress, UINT64{entry.TableAddress});
  call.Print(msg::kSmbiosEntryPointRevision, entry.EntryPointRevision);
  return ShellLibPrint(u"\n");
}

// Structures that are stated but missing are rows of zeros.
Result<void> ShowStatistics(const Invocation& call, const Table& table) {
  constexpr EFI_STRING_ID kRow = msg::kSmbiosStatisticsRow;
  ShellLibPrint(u"%s\n", kStatisticsRule);
  size_t offset = 0;
  for (size_t index = 0; index < table.count; ++index) {
    TRY(CheckBreak());
    if (index >= table.structures.size()) {
      call.Print(kRow, 0, 0, 0, 0, 0);
      continue;
    }
    const Structure& structure = table.structures[index];
    call.Print(kRow, index + 1, structure.Type(), structure.Handle(), offset, structure.Whole().size());
    offset += structure.Whole().size();
  }
  return {};
}

void PrintQuery(const Invocation& call, const Query& query) {
  ShellLibPrint(u"%s\n", kViewRule);
  call.Print(msg::kSmbiosQueryTitle);
  call.Print(query.type == kAnyType ? msg::kSmbiosQueryAnyType : msg::kSmbiosQueryType, query.type);
  call.Print(query.handle ? msg::kSmbiosQueryHandle : msg::kSmbiosQueryAnyHandle, query.handle.value_or(0));
  call.Print(msg::kSmbiosShowType);
  ShellLibPrint(u"%a\n\n", ShowLevelName(query.level));
}

Result<void> ShowStructure(const Printer& out, const Structure& structure, size_t index) {
  ShellLibPrint(u"\n%s\n", kViewRule);
  out.Print(msg::kSmbiosStructureTitle, structure.Type(), structure.Handle());
  out.Print(msg::kSmbiosStructureExtent, index, structure.Whole().size());
  out.Print(msg::kSmbiosStructureAddress, static_cast<const void*>(structure.Whole().data()));
  TRY(ShellCommandHexDump(0, 0, structure.Whole()));
  TRY(PrintStructure(out, structure));
  return ShellLibPrint(u"\n");
}

// Those that a query looks at. Their index counts from the first of them.
std::span<const Structure> Candidates(const Table& table, const Query& query) {
  if (!query.handle) return table.structures.Span().first(std::min(table.count, table.structures.size()));
  if (*query.handle == kNoStructure) return {};
  const Structure* found =
      table.structures.FindIf([&](const Structure& each) { return each.Handle() == *query.handle; });
  return {found, found != nullptr ? 1u : 0u};
}

Result<void> ShowStructures(const Invocation& call, const Table& table, const Query& query) {
  PrintQuery(call, query);
  const std::span<const Structure> structures = Candidates(table, query);
  for (size_t index = 0; index < structures.size(); ++index) {
    if (query.type != kAnyType && query.type != structures[index].Type()) continue;
    TRY(ShowStructure({call, query.level, table.version}, structures[index], index));
    TRY(CheckBreak());
  }
  return ShellLibPrint(u"\n%s\n", kViewRule);
}

template <typename EntryPoint>
Result<void> ShowTable(const Invocation& call, const EntryPoint* entry, const Query& query) {
  if (entry == nullptr) return {};
  const Table table = TRY(ReadTable(*entry));
  if (query.wants_statistics) ShellLibPrint(u"\n%s\n", kStatisticsRule);
  TRY(PrintEntryPoint(call, *entry));
  TRY(query.wants_statistics ? ShowStatistics(call, table) : ShowStructures(call, table, query));
  return table.is_cut_short ? EFI_VOLUME_CORRUPTED : EFI_SUCCESS;
}

// A number too large for its field is refused rather than cut to fit: it would ask for another type or handle.
template <typename T>
Result<T> ParseNumber(Invocation& call, TextView word) {
  const UINT64 number = TRY(call.Number(word));
  if (number != static_cast<T>(number)) return call.InvalidArgument(word);
  return static_cast<T>(number);
}

// A handle that is no number is that of no structure.
Result<UINT16> ParseHandle(Invocation& call, TextView word) {
  if (!ShellLibTextToUintn(word)) return kNoStructure;
  return ParseNumber<UINT16>(call, word);
}

Result<Query> ParseQuery(Invocation& call) {
  const std::optional<TextView> type = TRY(call.CheckedValue(u"-t"));
  const std::optional<TextView> handle = TRY(call.CheckedValue(u"-h"));
  const auto is_given = [&call](const SHELL_OPTION_ROW& option) { return call.Has(option.Name); };
  if (std::ranges::count_if(kOptions, is_given) > 1) return call.TooManyArguments();
  Query query = {.wants_statistics = call.Has(u"-s")};
  if (type) query.type = TRY(ParseNumber<UINT8>(call, *type));
  if (handle) query.handle = TRY(ParseHandle(call, *handle));
  return query;
}

Result<void> SmbiosViewCommandMain(Invocation& call) {
  Query query = TRY(ParseQuery(call));
  const auto* entry_32 = static_cast<const SMBIOS_TABLE_ENTRY_POINT*>(FindConfigurationTable(SMBIOS_TABLE_GUID));
  const auto* entry_64 = static_cast<const SMBIOS_TABLE_3_0_ENTRY_POINT*>(FindConfigurationTable(SMBIOS3_TABLE_GUID));
  if (entry_32 == nullptr && entry_64 == nullptr) return call.FailPlain(SHELL_NOT_FOUND, msg::kSmbiosNoTable);
  if (call.Has(u"-a")) gShowLevel = SHOW_ALL;
  query.level = gShowLevel;

  Result<void> shown = ShowTable(call, entry_32, query);
  if (shown) shown = ShowTable(call, entry_64, query);
  switch (shown.Status()) {
    case EFI_SUCCESS: return {};
    case EFI_VOLUME_CORRUPTED: return call.FailPlain(SHELL_NOT_FOUND, msg::kSmbiosTableDamaged);
    case EFI_OUT_OF_RESOURCES: return call.FailPlain(SHELL_NOT_FOUND, msg::kSmbiosOutOfMemory);
    default: return Error(EFI_NOT_FOUND);
  }
}

}  // namespace
}  // namespace smbios

extern constexpr Command kSmbiosView = {.name = u"smbiosview",
                                        .run = smbios::SmbiosViewCommandMain,
                                        .help = msg::kSmbiosviewHelp,
                                        .options = smbios::kOptions,
                                        .arguments = Exactly(0)};

}  // namespace shell::debug1

// memmap: the firmware's memory map, and the totals of each type of memory.

#include "lib/services/memory_map.h"
#include "lib/shell/command.h"
#include "shell/commands/debug/messages.h"

namespace shell::debug1 {
namespace {

constexpr SHELL_OPTION_ROW kOptions[] = {{u"-sfo"}};

struct MemoryType {
  TextView name;
  TextView sfo_name;
  bool is_in_total = true;
};

// By EFI_MEMORY_TYPE.
constexpr MemoryType kTypes[] = {
    {u"Reserved", u"Reserved", false},
    {u"LoaderCode", u"LoaderCode"},
    {u"LoaderData", u"LoaderData"},
    {u"BS_Code", u"BootServiceCode"},
    {u"BS_Data", u"BootServiceData"},
    {u"RT_Code", u"RuntimeCode"},
    {u"RT_Data", u"RuntimeData"},
    {u"Available", u"Available"},
    {u"Unusable", u"UnusableMemory", false},
    {u"ACPI_Recl", u"ACPIReclaimMemory"},
    {u"ACPI_NVS", u"ACPIMemoryNVS"},
    {u"MMIO", u"MemoryMappedIO", false},
    {u"MMIO_Port", u"MemoryMappedIOPortSpace", false},
    {u"PalCode", u"PalCode"},
    {u"Persistent", u"Persistent"},
};

// The order of the totals in the table, and in the summary record.
constexpr EFI_MEMORY_TYPE kTableOrder[] = {EfiReservedMemoryType,
                                           EfiLoaderCode,
                                           EfiLoaderData,
                                           EfiBootServicesCode,
                                           EfiBootServicesData,
                                           EfiRuntimeServicesCode,
                                           EfiRuntimeServicesData,
                                           EfiACPIReclaimMemory,
                                           EfiACPIMemoryNVS,
                                           EfiMemoryMappedIO,
                                           EfiMemoryMappedIOPortSpace,
                                           EfiPalCode,
                                           EfiConventionalMemory};
constexpr EFI_MEMORY_TYPE kSummaryOrder[] = {EfiReservedMemoryType,  EfiBootServicesCode,
                                             EfiBootServicesData,    EfiRuntimeServicesCode,
                                             EfiRuntimeServicesData, EfiLoaderCode,
                                             EfiLoaderData,          EfiConventionalMemory,
                                             EfiMemoryMappedIO,      EfiMemoryMappedIOPortSpace,
                                             EfiUnusableMemory,      EfiACPIReclaimMemory,
                                             EfiACPIMemoryNVS,       EfiPalCode};

struct PageCounts {
  UINT64 of_type[std::size(kTypes)];
  UINT64 total;
};

// A type without a name, such as a vendor's own, is shown as its number.
Result<void> PrintRange(const Invocation& call, const EFI_MEMORY_DESCRIPTOR& range) {
  const bool is_sfo = call.Has(u"-sfo");
  const String number = TRY(Format(u"%08X", range.Type));
  const MemoryType type = range.Type < std::size(kTypes) ? kTypes[range.Type] : MemoryType{number, number};
  call.Print(is_sfo ? msg::kMemoryMapRecord : msg::kMemoryMapRow, is_sfo ? type.sfo_name : type.name,
             range.PhysicalStart, range.PhysicalStart + EFI_PAGES_TO_SIZE(range.NumberOfPages) - 1, range.NumberOfPages,
             range.Attribute);
  return {};
}

Result<void> PrintTotals(const Invocation& call, const PageCounts& pages) {
  constexpr UINT64 kMegabyte = 1 << 20;
  const UINT64 total = EFI_PAGES_TO_SIZE(pages.total);
  Vector<FormatArgument> figures;
  for (const EFI_MEMORY_TYPE type : kTableOrder) {
    TRY(figures.AppendAll({{pages.of_type[type], EFI_PAGES_TO_SIZE(pages.of_type[type])}}));
  }
  TRY(figures.AppendAll({{total / kMegabyte, total}}));
  return ShellLibPrintWorker(kAtCursor, call.Text(msg::kMemoryMapTotals), figures);
}

Result<void> PrintSummary(const Invocation& call, const PageCounts& pages) {
  Vector<FormatArgument> figures;
  TRY(figures.Append(EFI_PAGES_TO_SIZE(pages.total)));
  for (const EFI_MEMORY_TYPE type : kSummaryOrder) TRY(figures.Append(EFI_PAGES_TO_SIZE(pages.of_type[type])));
  return ShellLibPrintWorker(kAtCursor, call.Text(msg::kMemoryMapSummary), figures);
}

Result<void> MemMapCommandMain(Invocation& call) {
  const Result<Vector<EFI_MEMORY_DESCRIPTOR>> map = ReadMemoryMap();
  if (!map) return call.Fail(SHELL_ACCESS_DENIED, msg::kNoMemoryMap);

  call.Print(call.Has(u"-sfo") ? msg::kSfoHeader : msg::kMemoryMapHeader, call.Name());
  PageCounts pages = {};
  for (const EFI_MEMORY_DESCRIPTOR& range : *map) {
    TRY(PrintRange(call, range));
    if (range.Type >= std::size(kTypes)) continue;
    pages.of_type[range.Type == EfiPersistentMemory ? EfiConventionalMemory : range.Type] += range.NumberOfPages;
    if (kTypes[range.Type].is_in_total) pages.total += range.NumberOfPages;
  }
  return call.Has(u"-sfo") ? PrintSummary(call, pages) : PrintTotals(call, pages);
}

}  // namespace

extern constexpr Command kMemMap = {.name = u"memmap",
                                    .run = MemMapCommandMain,
                                    .help = msg::kMemmapHelp,
                                    .options = kOptions,
                                    .arguments = Exactly(0)};

}  // namespace shell::debug1

// dmem: dumps memory or device registers, and sums up the system table.

#include "lib/base/bytes.h"
#include "lib/services/protocol.h"
#include "lib/shell/command.h"
#include "shell/commands/debug/messages.h"
#include "shell/core/state/hex_dump.h"
#include "uefi/configuration_tables.h"
#include "uefi/pci_root_bridge_io.h"

namespace shell::debug1 {
namespace {

constexpr SHELL_OPTION_ROW kOptions[] = {{u"-mmio"}};
constexpr UINT64 kDefaultSize = 512;

Result<void> Dump(UINT64 address, ByteSpan bytes) {
  constexpr size_t kBetweenBreakChecks = 256;
  for (size_t done = 0; done < bytes.size(); done += kBetweenBreakChecks) {
    TRY(CheckBreak());
    const ByteSpan rest = bytes.subspan(done);
    TRY(ShellCommandHexDump(2, address + done,
                            rest.size() > kBetweenBreakChecks ? rest.first(kBetweenBreakChecks) : rest));
  }
  return {};
}

Result<void> DmemShowMmio(Invocation& call, UINT64 address, UINT64 size) {
  auto* bridge = FindProtocol<EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL>();
  if (bridge == nullptr) return call.Fail(SHELL_NOT_FOUND, msg::kRootBridgeNotFound);
  Bytes bytes = TRY(Bytes::WithSize(size));
  if (EFI_ERROR(bridge->Mem.Read(bridge, EfiPciWidthUint8, address, size, bytes.data()))) {
    return call.Fail(SHELL_NOT_FOUND, msg::kRootBridgeFailed);
  }
  call.Print(msg::kMmioHeader, address, size);
  return Dump(address, bytes);
}

// The last table that the system table lists under any of the GUIDs, or null.
const void* LastTable(const auto&... guids) {
  const void* table = nullptr;
  for (const EFI_CONFIGURATION_TABLE& entry : std::span(gST->ConfigurationTable, gST->NumberOfTableEntries)) {
    if (((entry.VendorGuid == guids) || ...)) table = entry.VendorTable;
  }
  return table;
}

Result<void> DmemCommandMain(Invocation& call) {
  const auto system_table = reinterpret_cast<UINT64>(gST);
  const auto number = [&call](size_t index, UINT64 otherwise) -> Result<UINT64> {
    return index < call.Arguments().size() ? call.Number(call.Argument(index), true) : otherwise;
  };
  const Result<UINT64> address = number(0, system_table);
  const UINT64 size = TRY(number(1, kDefaultSize));
  TRY(address.Status());
  if (call.Has(u"-mmio")) return DmemShowMmio(call, *address, size);

  call.Print(msg::kMemoryHeader, *address, size);
  TRY(Dump(*address, BytesAt(reinterpret_cast<const void*>(*address), size)));
  if (*address != system_table) return {};
  call.Print(msg::kSystemTableSummary, system_table, gST->Hdr.HeaderSize, gST->Hdr.Revision, gST->ConIn, gST->ConOut,
             gST->StdErr, gST->RuntimeServices, gST->BootServices, LastTable(SAL_SYSTEM_TABLE_GUID),
             LastTable(ACPI_TABLE_GUID), LastTable(EFI_ACPI_20_TABLE_GUID), LastTable(MPS_TABLE_GUID),
             LastTable(SMBIOS_TABLE_GUID, SMBIOS3_TABLE_GUID));
  return {};
}

}  // namespace

extern constexpr Command kDmem = {
    .name = u"dmem", .run = DmemCommandMain, .help = msg::kDmemHelp, .options = kOptions, .arguments = AtMost(2)};

}  // namespace shell::debug1

// What the board reads from outside: the first byte chooses whether the rest is the file of non-volatile variables, an
// `lspci -xxxx` text, a `dmidecode --dump-bin` file, bytes from the terminal, frames that the user-mode card joins
// before its peer sees them, or the name of a file in a host folder.
#include <cstdlib>
#include <fstream>

#include "board/core/machine.h"
#include "board/core/unicode.h"
#include "board/core/variable_file.h"
#include "board/core/variables.h"
#include "board/devices/console/key_decoder.h"
#include "board/devices/network/ethernet.h"
#include "board/devices/network/reassembly.h"
#include "board/devices/pci/pci.h"
#include "board/devices/smbios/smbios.h"
#include "lib/services/protocol.h"
#include "tests/support/firmware.h"
#include "tests/support/temporary_folder.h"
#include "uefi/ip4.h"
#include "uefi/smbios.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

// Every variable that is read from the file can be listed and read back whole.
void TryAsVariableFile(ByteSpan bytes) {
  static const TemporaryFolder folder;
  const std::filesystem::path path = folder.path() / "variables";
  std::ofstream(path, std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes));
  const Result<board::VariableStore> store = board::ReadVariableFile(path);
  if (!store) return;

  RestartFirmware();
  board::AddDevice<board::Variables>(path);
  size_t count = 0;
  std::u16string name(1, u'\0');
  EFI_GUID vendor{};
  for (;;) {
    UINTN size = name.size() * sizeof(CHAR16);
    EFI_STATUS status = gRT->GetNextVariableName(&size, name.data(), &vendor);
    if (status == EFI_BUFFER_TOO_SMALL) {
      name.resize(size / sizeof(CHAR16));
      status = gRT->GetNextVariableName(&size, name.data(), &vendor);
    }
    if (status == EFI_NOT_FOUND) break;
    Require(status == EFI_SUCCESS && ++count <= bytes.size());
    const auto found = store->Find({vendor, name.c_str()});
    Require(found != store->end());
    std::vector<UINT8> data(found->data.size());
    UINT32 attributes = 0;
    UINTN data_size = data.size();
    Require(gRT->GetVariable(name.data(), &vendor, &attributes, &data_size, data.data()) == EFI_SUCCESS);
    Require(attributes == found->attributes && data == found->data);
  }
  Require(count == static_cast<size_t>(std::distance(store->begin(), store->end())));
}

// The functions that a text gives can be served, and read through their root bridge.
void TryAsPciDump(ByteSpan bytes) {
  const std::optional<board::PciFunctions> functions =
      board::ParsePciDump({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  if (!functions) return;
  RestartFirmware();
  board::AddDevice<board::Pci>(*functions);
  for (const auto& [location, function] : *functions) {
    auto* bridge = FindProtocol<EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL>();
    UINT32 first = 0;
    const UINT64 address = EFI_PCI_ADDRESS(location.bus, location.device, location.function, 0);
    if (location.segment == 0) Require(bridge->Pci.Read(bridge, EfiPciWidthUint32, address, 1, &first) == EFI_SUCCESS);
  }
}

// Every record that the SMBIOS protocol gives lies whole in the table, and the walk ends.
void TryAsSmbiosDump(ByteSpan bytes) {
  Result<board::SmbiosTables> tables = board::ParseSmbiosDump(bytes);
  if (!tables) return;
  const size_t table_size = tables->structures.size();
  RestartFirmware();
  board::AddDevice<board::Smbios>(std::move(*tables));
  auto* smbios = FindProtocol<EFI_SMBIOS_PROTOCOL>();
  EFI_SMBIOS_HANDLE handle = SMBIOS_HANDLE_PI_RESERVED;
  EFI_SMBIOS_TABLE_HEADER* record = nullptr;
  const UINT8* start = nullptr;
  for (size_t count = 0; smbios->GetNext(smbios, &handle, nullptr, &record, nullptr) == EFI_SUCCESS; ++count) {
    Require(count <= table_size / sizeof(EFI_SMBIOS_TABLE_HEADER));
    const auto* bytes_of_record = reinterpret_cast<const UINT8*>(record);
    if (start == nullptr) start = bytes_of_record;
    Require(bytes_of_record >= start && bytes_of_record + record->Length <= start + table_size);
  }
}

// The decoder uses what it says it uses, and with the whole of the input before it always moves on.
void TryAsTerminalBytes(ByteSpan bytes) {
  std::string_view rest(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  while (!rest.empty()) {
    const board::DecodedKey partial = board::DecodeKey(rest, false);
    const board::DecodedKey whole = board::DecodeKey(rest, true);
    Require(partial.length <= rest.size() && whole.length >= 1 && whole.length <= rest.size());
    Require(partial.length == 0 || partial.length == whole.length);
    rest.remove_prefix(whole.length);
  }
}

// Rows of a 16-bit length and a frame; the fragments of a datagram have their Ethernet and IPv4 headers added, so
// that the fuzzer need only vary the IPv4 fields that matter.
void TryAsFragments(ByteSpan bytes) {
  board::Reassembly reassembly;
  ByteReader reader(bytes);
  while (const auto length = reader.Read<UINT16>()) {
    const ByteSpan piece = *reader.ReadBytes(std::min<size_t>(*length, reader.Remaining()));
    std::vector<UINT8> frame(sizeof(board::EthernetHeader));
    WriteAt(frame, offsetof(board::EthernetHeader, type), board::kIp4Type);
    frame.insert(frame.end(), piece.begin(), piece.end());
    const ByteSpan joined = reassembly.Add(frame);
    if (joined.empty()) continue;
    const auto header = ReadAt<EFI_IP4_HEADER>(joined, sizeof(board::EthernetHeader));
    Require(joined.data() == frame.data() ||
            (header && std::byteswap(UINT16{header->TotalLength}) + sizeof(board::EthernetHeader) == joined.size()));
  }
}

// A name that is taken comes back as it was, so that no two host files share one.
void TryAsHostName(ByteSpan bytes) {
  const std::string_view name(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (const std::optional<std::u16string> text = board::FromUtf8(name)) Require(board::ToUtf8(*text) == name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  constexpr void (*kKinds[])(ByteSpan) = {TryAsVariableFile,  TryAsPciDump,   TryAsSmbiosDump,
                                          TryAsTerminalBytes, TryAsFragments, TryAsHostName};
  kKinds[data[0] % std::size(kKinds)]({data + 1, size - 1});
  return 0;
}

// pci: lists the functions below every root bridge, or shows the configuration space of one.

#include "uefi/pci.h"

#include "lib/services/protocol.h"
#include "lib/shell/numbers.h"
#include "shell/commands/debug/messages.h"
#include "shell/commands/debug/pci/classes.h"
#include "shell/commands/debug/pci/explain.h"
#include "shell/core/state/hex_dump.h"

namespace shell::debug1 {
namespace {

using pci::Byte;
using pci::Word;

constexpr SHELL_OPTION_ROW kOptions[] = {{u"-s", OptionValue}, {u"-i"}, {u"-_e"}};
constexpr UINTN kDumpIndent = 2;

class Listing {
 public:
  explicit Listing(Invocation& call) : call_(call) {}

  Result<void> AddBridge(EFI_HANDLE handle) {
    const Result<RootBridge> bridge = PciRootBridgeGetDescriptors(handle);
    if (bridge.Status() == EFI_OUT_OF_RESOURCES) return bridge.Status();
    if (!bridge) return call_.Fail(SHELL_NOT_FOUND, msg::kPciBridgeError);
    for (const BusRange range : bridge->buses) {
      for (UINT16 bus = range.first; bus <= range.last && bus <= PCI_MAX_BUS; ++bus) {
        for (UINT8 device = 0; device <= PCI_MAX_DEVICE; ++device) {
          TRY(AddDevice({bridge->io, static_cast<UINT8>(bus), device, 0}));
        }
      }
    }
    return {};
  }

 private:
  Result<void> AddDevice(PciFunction at) {
    for (; at.function <= PCI_MAX_FUNC; ++at.function) {
      TRY(CheckBreak());
      UINT16 vendor = PCI_ABSENT_VENDOR_ID;
      UINT32 start[4] = {};
      const pci::Registers header(call_, BytesOf(start));
      if (at.Read(PCI_VENDOR_ID_OFFSET, &vendor) && vendor != PCI_ABSENT_VENDOR_ID &&
          at.Read(0, start, std::size(start))) {
        PrintEntry(at, header);
      }
      if (at.function == 0 && (header[Byte(PCI_HEADER_TYPE_OFFSET)] & HEADER_TYPE_MULTI_FUNCTION) == 0) break;
    }
    return {};
  }

  void PrintEntry(const PciFunction& at, const pci::Registers& header) {
    if (!std::exchange(has_title_, true)) call_.Print(msg::kPciListTitle);
    call_.Print(msg::kPciListLocation, at.io->SegmentNumber, at.bus, at.device, at.function);
    PciPrintClassText(header.Data(), false);
    call_.Print(msg::kPciListIdentity, header[Word(PCI_VENDOR_ID_OFFSET)], header[Word(PCI_DEVICE_ID_OFFSET)],
                header[Byte(PCI_CLASSCODE_OFFSET)]);
  }

  Invocation& call_;
  bool has_title_ = false;
};

// An absent word is 0.
template <typename T>
Result<T> ParseHex(Invocation& call, TextView word, T limit) {
  if (word.empty()) return T{0};
  const Result<UINT64> value = ShellLibHexTextToUintn(word);
  if (!value) return call.Fail(SHELL_INVALID_PARAMETER, msg::kPciNotHexadecimal, word);
  if (*value > limit) return call.InvalidArgument(word);
  return static_cast<T>(*value);
}

Result<void> ShowFunction(Invocation& call, std::span<const EFI_HANDLE> bridges) {
  const UINT16 segment = TRY(ParseHex<UINT16>(call, call.Value(u"-s").value_or(u""), UINT16_MAX));
  const UINT8 bus = TRY(ParseHex(call, call.Argument(0), PCI_MAX_BUS));
  const UINT8 device = TRY(ParseHex(call, call.Argument(1), PCI_MAX_DEVICE));
  const UINT8 function = TRY(ParseHex(call, call.Argument(2), PCI_MAX_FUNC));
  const Result<EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL*> bridge = PciFindRootBridgeForBus(bridges, segment, bus);
  if (bridge.Status() == EFI_OUT_OF_RESOURCES) return bridge.Status();
  if (!bridge) return call.Fail(SHELL_NOT_FOUND, msg::kPciNoBridgeForBus, segment, bus);

  const PciFunction at = {*bridge, bus, device, function};
  UINT8 config[PCI_MAX_CONFIG_OFFSET];
  if (!at.Read(0, config, sizeof(config))) return call.Fail(SHELL_ACCESS_DENIED, msg::kPciCannotRead);
  call.Print(msg::kPciDumpTitle, segment, bus, device, function, segment, bus, device, function);
  TRY(ShellCommandHexDump(kDumpIndent, 0, ByteSpan(config).first(PCI_HEADER_SIZE)));
  ShellLibPrint(u"\r\n");
  TRY(ShellCommandHexDump(kDumpIndent, PCI_HEADER_SIZE, ByteSpan(config).subspan(PCI_HEADER_SIZE)));

  const auto extended = call.Has(u"-_e") ? pci::ExtendedView::kDecode : pci::ExtendedView::kDump;
  // Many bridges can't reach the extended space, and that is no failure of the command.
  if (call.Has(u"-i")) Ignore(pci::PciExplainHeader({call, at, extended}, config));
  return {};
}

Result<void> PciCommandMain(Invocation& call) {
  if (call.Arguments().size() == 1) return call.TooFewArguments();
  TRY(call.CheckedValue(u"-s"));
  const Vector<EFI_HANDLE> bridges = TRY(HandlesWith(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_GUID));
  if (bridges.empty()) return call.Fail(SHELL_NOT_FOUND, msg::kRootBridgeNotFound);
  if (!call.Arguments().empty()) return ShowFunction(call, bridges);

  Listing listing(call);
  for (EFI_HANDLE bridge : bridges) TRY(listing.AddBridge(bridge));
  return {};
}

}  // namespace

extern constexpr Command kPci = {
    .name = u"pci", .run = PciCommandMain, .help = msg::kPciHelp, .options = kOptions, .arguments = AtMost(3)};

}  // namespace shell::debug1

// mm: shows or changes items of memory, ports or PCI configuration space, once or one after another.

#include "lib/shell/command.h"
#include "lib/shell/numbers.h"
#include "shell/commands/debug/address_space.h"
#include "shell/commands/debug/messages.h"

namespace shell::debug1 {
namespace {

constexpr SHELL_OPTION_ROW kOptions[] = {{u"-mmio"}, {u"-mem"},           {u"-io"}, {u"-pci"}, {u"-pcie"},
                                         {u"-n"},    {u"-w", OptionValue}};
constexpr UINT64 kLastPort = 0xFFFF;

// By MM_ACCESS_KIND.
constexpr struct {
  TextView option;
  TextView tag;
} kKinds[] = {{u"-mem", u"%HMEM%N"},
              {u"-mmio", u"%HMMIO%N"},
              {u"-io", u"%HIO%N"},
              {u"-pci", u"%HPCI%N"},
              {u"-pcie", u"%HPCIE%N"}};

// The item that the command is at. Its failures have been announced.
class Item {
 public:
  Item(Invocation& call, MM_ACCESS_KIND kind, size_t size, UINT64 address, const AddressSpace& space)
      : call_(call), kind_(kind), size_(size), address_(address), space_(space) {}

  bool Holds(UINT64 value) const { return size_ == sizeof(value) || value >> (8 * size_) == 0; }
  // False at the end of the ports.
  bool Advance() {
    address_ += size_;
    return kind_ != MmKindIo || address_ <= kLastPort;
  }

  Result<void> Write(UINT64 value) const { return space_.Write(address_, value) ? Result<void>() : Refused(); }

  Result<void> Print(bool with_place) const {
    const Result<UINT64> value = space_.Read(address_);
    if (!value) return Refused();
    if (with_place) {
      ShellLibPrint(kKinds[kind_].tag);
      ShellLibPrint(u"  0x%016lx : ", address_);
    }
    return ShellLibPrint(u"0x%0*lx", 2 * size_, *value);
  }

 private:
  Error Refused() const { return call_.Fail(SHELL_NOT_FOUND, msg::kRootBridgeFailed); }

  Invocation& call_;
  MM_ACCESS_KIND kind_;
  size_t size_;
  UINT64 address_;
  AddressSpace space_;
};

Result<void> EditItems(Invocation& call, Item& item) {
  while (true) {
    TRY(item.Print(true));
    const String line = TRY(PromptFreeForm(u" > "));
    TextView answer = line;
    while (answer.starts_with(u' ')) answer.remove_prefix(1);
    const bool quits = answer.find_first_of(u".qQ") == 0;
    if (!answer.empty() && !quits) {
      const Result<UINTN> value = ShellLibHexTextToUintn(answer);
      if (!value || !item.Holds(*value)) {
        call.Complain(msg::kBadInputFormat);
        continue;
      }
      TRY(item.Write(*value));
    }
    ShellLibPrint(u"\r\n");
    if (quits) return {};
    if (item.Advance()) continue;
    call.Complain(msg::kEndOfPorts);
    return {};
  }
}

Result<MM_ACCESS_KIND> KindOption(Invocation& call) {
  std::optional<MM_ACCESS_KIND> chosen;
  for (size_t kind = 0; kind < std::size(kKinds); ++kind) {
    if (!call.Has(kKinds[kind].option)) continue;
    if (chosen) return call.TooManyArguments();
    chosen = static_cast<MM_ACCESS_KIND>(kind);
  }
  return chosen.value_or(MmKindMemory);
}

Result<Item> FirstItem(Invocation& call) {
  const TextView width = TRY(call.CheckedValue(u"-w")).value_or(u"1");
  const MM_ACCESS_KIND kind = TRY(KindOption(call));
  const UINTN size = ShellLibTextToUintn(width).ValueOr(0);
  if (size != 1 && size != 2 && size != 4 && size != 8) {
    return call.Fail(SHELL_INVALID_PARAMETER, msg::kBadValue, width, u"-w");
  }
  const UINT64 address = TRY(call.Number(call.Argument(0), true));
  if (address % size != 0) return call.Fail(SHELL_INVALID_PARAMETER, msg::kAddressNotAligned, address);
  if (kind == MmKindIo && address > kLastPort) return call.Fail(SHELL_INVALID_PARAMETER, msg::kPortOutOfRange);

  const Result<AddressSpace> space = AddressSpace::MmLocateIoProtocols(kind, address, size);
  if (space.Status() == EFI_NOT_FOUND) return call.Fail(SHELL_NOT_FOUND, msg::kRootBridgeNotFound);
  if (space.Status() == EFI_INVALID_PARAMETER) return call.Fail(SHELL_INVALID_PARAMETER, msg::kNotAPciAddress, address);
  TRY(space.Status());
  return Item(call, kind, size, address, *space);
}

Result<void> MmCommandMain(Invocation& call) {
  Item item = TRY(FirstItem(call));
  if (call.Arguments().size() > 1) {
    const UINT64 value = TRY(call.Number(call.Argument(1), true));
    return item.Holds(value) ? item.Write(value) : call.InvalidArgument(call.Argument(1));
  }
  const bool is_in_script = gShellLibProtocol->BatchIsActive();
  if (!is_in_script && !call.Has(u"-n")) return EditItems(call, item);
  TRY(item.Print(!is_in_script));
  return ShellLibPrint(u"\r\n");
}

}  // namespace

extern constexpr Command kMm = {
    .name = u"mm", .run = MmCommandMain, .help = msg::kMmHelp, .options = kOptions, .arguments = Between(1, 2)};

}  // namespace shell::debug1

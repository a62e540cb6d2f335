// Has pci interpret its input as a function's configuration space, which must be the same afterwards.

#include "board/devices/pci/pci.h"
#include "tests/fuzz/debug_command.h"

namespace shell::debug1 {
extern const Command kPci;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  board::PciFunction::Space before{};
  std::copy_n(data, std::min(size, before.size()), before.begin());
  RestartFirmware();
  board::AddDevice<board::Pci>(board::PciFunctions{{board::PciLocation{}, board::PciFunction(before, {})}});
  if (!RunDebugCommand(shell::debug1::kPci, {u"pci", u"0", u"0", u"-i", u"-_e"}).contains(u"Class: ")) std::abort();

  board::PciFunction::Space after{};
  auto* bridge = FindProtocol<EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL>();
  bridge->Pci.Read(bridge, EfiPciWidthUint8, 0, after.size(), after.data());
  if (after != before) std::abort();
  return 0;
}

// Has pci interpret its input as a function's configuration space, which must be the same afterwards.

#include <algorithm>

#include "board/devices/pci/pci.h"
#include "lib/services/protocol.h"
#include "tests/fuzz/debug_command.h"

namespace shell::debug1 {
extern const Command kPci;
}

namespace {

// A copy, so that the list stays as it was while handles come and go.
std::vector<EFI_HANDLE> HandlesNow() {
  const Vector<EFI_HANDLE> handles = *EveryHandle();
  return {handles.begin(), handles.end()};
}

// The bus, for one run: its protocols go again, and the rest of the firmware stays as it was.
class ServedBus {
 public:
  // Members are initialized in the order of their declaration, so earlier_ is filled before pci_
  // exists and holds none of the handles that PowerOn adds.
  explicit ServedBus(const board::PciFunction::Space& space)
      : earlier_(HandlesNow()), pci_(board::PciFunctions{{board::PciLocation{}, board::PciFunction(space, {})}}) {
    pci_.PowerOn();
  }
  ServedBus(const ServedBus&) = delete;
  ServedBus& operator=(const ServedBus&) = delete;
  // A handle that is missing from earlier_ counts as the bus's, and goes once its last protocol is
  // uninstalled. This body runs before pci_ is destroyed, so the interfaces still exist while they
  // are removed.
  ~ServedBus() {
    for (EFI_HANDLE handle : HandlesNow()) {
      if (std::ranges::find(earlier_, handle) != earlier_.end()) continue;
      EFI_GUID** guids = nullptr;
      UINTN count = 0;
      if (gBS->ProtocolsPerHandle(handle, &guids, &count) != EFI_SUCCESS) std::abort();
      for (UINTN i = 0; i < count; ++i) {
        void* interface = nullptr;
        if (gBS->HandleProtocol(handle, guids[i], &interface) != EFI_SUCCESS ||
            gBS->UninstallProtocolInterface(handle, guids[i], interface) != EFI_SUCCESS) {
          std::abort();
        }
      }
      // ProtocolsPerHandle allocates the array from pool and leaves freeing it to the caller.
      gBS->FreePool(guids);
    }
  }

 private:
  std::vector<EFI_HANDLE> earlier_;
  board::Pci pci_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  board::PciFunction::Space before{};
  // A short input leaves zeros behind it, and a long one is cut at the end of the space.
  std::copy_n(data, std::min(size, before.size()), before.begin());
  DebugCommandSet();
  const ServedBus bus(before);
  if (!RunDebugCommand(shell::debug1::kPci, {u"pci", u"0", u"0", u"-i", u"-_e"}).contains(u"Class: ")) std::abort();

  board::PciFunction::Space after{};
  auto* bridge = FindProtocol<EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL>();
  // Address 0 is register 0 of bus 0, device 0, function 0. The width is one byte, so the count
  // equals the size.
  bridge->Pci.Read(bridge, EfiPciWidthUint8, 0, after.size(), after.data());
  if (after != before) std::abort();
  return 0;
}

// The way to a function's configuration space: its root bridge, and the buses that a bridge serves.
#pragma once

#include "lib/base/bytes.h"
#include "uefi/pci_root_bridge_io.h"

namespace shell::debug1 {

struct BusRange {
  UINT16 first;
  UINT16 last;
};

struct RootBridge {
  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL* io;
  Vector<BusRange> buses;
};

// A bridge that can't tell its configuration serves every bus.
Result<RootBridge> PciRootBridgeGetDescriptors(EFI_HANDLE handle);

Result<EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL*> PciFindRootBridgeForBus(std::span<const EFI_HANDLE> handles, UINT16 segment,
                                                                 UINT8 bus);

struct PciFunction {
  // Both make one access for each element.
  template <typename T>
  Result<void> Read(UINT32 offset, T* elements, size_t count = 1) const {
    return io->Pci.Read(io, kWidthOf<T>, EFI_PCI_ADDRESS(bus, device, function, offset), count, elements);
  }
  template <typename T>
  Result<void> Write(UINT32 offset, const T* elements, size_t count = 1) const {
    return io->Pci.Write(io, kWidthOf<T>, EFI_PCI_ADDRESS(bus, device, function, offset), count, elements);
  }

  template <typename T>
  static constexpr auto kWidthOf = static_cast<EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_WIDTH>(std::countr_zero(sizeof(T)));

  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL* io;
  UINT8 bus;
  UINT8 device;
  UINT8 function;
};

}  // namespace shell::debug1

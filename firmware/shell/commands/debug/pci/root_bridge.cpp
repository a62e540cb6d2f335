#include "shell/commands/debug/pci/root_bridge.h"

#include "lib/services/protocol.h"
#include "uefi/pci.h"

namespace shell::debug1 {

Result<RootBridge> PciRootBridgeGetDescriptors(EFI_HANDLE handle) {
  RootBridge bridge = {.io = TRY(HandleProtocol<EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL>(handle))};
  void* resources = nullptr;
  const EFI_STATUS status = bridge.io->Configuration(bridge.io, &resources);
  if (status != EFI_UNSUPPORTED) TRY(status);
  if (status == EFI_UNSUPPORTED || resources == nullptr) {
    TRY(bridge.buses.Append({0, PCI_MAX_BUS}));
    return bridge;
  }
  for (auto* descriptor = static_cast<const EFI_ACPI_ADDRESS_SPACE_DESCRIPTOR*>(resources);
       descriptor->Desc != ACPI_END_TAG_DESCRIPTOR; ++descriptor) {
    if (descriptor->ResType != ACPI_ADDRESS_SPACE_TYPE_BUS) continue;
    TRY(bridge.buses.Append(
        {static_cast<UINT16>(descriptor->AddrRangeMin), static_cast<UINT16>(descriptor->AddrRangeMax)}));
  }
  return bridge;
}

Result<EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL*> PciFindRootBridgeForBus(std::span<const EFI_HANDLE> handles, UINT16 segment,
                                                                 UINT8 bus) {
  const auto has_bus = [bus](BusRange range) { return range.first <= bus && bus <= range.last; };
  for (EFI_HANDLE handle : handles) {
    const RootBridge bridge = TRY(PciRootBridgeGetDescriptors(handle));
    if (bridge.io->SegmentNumber == segment && bridge.buses.FindIf(has_bus) != nullptr) return bridge.io;
  }
  return Error(EFI_NOT_FOUND);
}

}  // namespace shell::debug1

#include "shell/commands/driver/consoles.h"

#include "lib/device_path/locate.h"
#include "lib/services/protocol.h"
#include "lib/services/variable.h"
#include "uefi/pci_io.h"
#include "uefi/pci_root_bridge_io.h"

namespace shell::driver1 {
namespace {

// Connects the nearest handle that exists, which makes the next one, until the path's end is reached.
Result<void> Driver1ConnectDevicePath(DevicePathView path) {
  for (EFI_HANDLE previous = nullptr;;) {
    const LocatedDevice nearest = TRY(LocateDevice(path, EFI_DEVICE_PATH_PROTOCOL_GUID));
    if (std::exchange(previous, nearest.handle) == nearest.handle) return Error(EFI_NOT_FOUND);
    TRY(gBS->ConnectController(nearest.handle, nullptr, nearest.remaining.raw(), false));
    if (nearest.remaining.empty()) return {};
  }
}

Result<void> Driver1ConnectPciRootBridges() {
  const Vector<EFI_HANDLE> bridges = TRY(HandlesWith(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_GUID));
  if (bridges.empty()) return Error(EFI_NOT_FOUND);
  for (EFI_HANDLE bridge : bridges) gBS->ConnectController(bridge, nullptr, nullptr, false);
  return {};
}

bool IsUsbHost(EFI_HANDLE device) {
  constexpr UINT32 kClassCodeOffset = 9;
  constexpr UINT8 kSerialBus = 0x0C;
  constexpr UINT8 kUsb = 0x03;
  struct {
    UINT8 interface, subclass, base_class;
  } code = {};
  auto* pci = FindProtocol<EFI_PCI_IO_PROTOCOL>(device);
  return pci != nullptr && !EFI_ERROR(pci->Pci.Read(pci, EfiPciIoWidthUint8, kClassCodeOffset, sizeof(code), &code)) &&
         code.base_class == kSerialBus && code.subclass == kUsb;
}

// A path that begins at a USB device's class or identity fits below any host controller.
Result<bool> ConnectShortUsbPath(DevicePathView path) {
  TRY(Driver1ConnectPciRootBridges());
  bool is_connected = false;
  for (EFI_HANDLE device : TRY(HandlesWith(EFI_PCI_IO_PROTOCOL_GUID))) {
    if (IsUsbHost(device)) is_connected |= !EFI_ERROR(gBS->ConnectController(device, nullptr, path.raw(), false));
  }
  return is_connected;
}

Result<void> Driver1ConnectConsoleVariable(const CHAR16* name) {
  const Bytes stored = TRY(ReadVariable(name, EFI_GLOBAL_VARIABLE));
  const DevicePathView consoles = TRY(DevicePathView::Parse(stored));
  bool is_connected = false;
  for (const DeviceNodes instance : consoles.Instances()) {
    const DevicePath path = TRY(DevPathDuplicate(instance));
    const bool is_short = path.First().Is(MESSAGING_DEVICE_PATH, MSG_USB_CLASS_DP) ||
                          path.First().Is(MESSAGING_DEVICE_PATH, MSG_USB_WWID_DP);
    is_connected |= is_short ? TRY(ConnectShortUsbPath(path)) : Driver1ConnectDevicePath(path).Ok();
  }
  return is_connected ? EFI_SUCCESS : EFI_NOT_FOUND;
}

}  // namespace

Result<void> ReconnectConsoles() {
  Result<void> outcome;
  for (const CHAR16* name : {u"ConInDev", u"ConOutDev", u"ErrOutDev", u"ErrOut", u"ConIn", u"ConOut"}) {
    const Result<void> connected = Driver1ConnectConsoleVariable(name);
    if (outcome) outcome = connected;
  }
  return outcome;
}

}  // namespace shell::driver1

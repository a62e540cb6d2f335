/*
 * Starts drivers on controllers, either along given device paths, on USB hosts, or on every
 * handle. Connecting and dispatching feed each other here: a connected driver may create child
 * handles, and a dispatched one may manage handles that had no driver before. The loops therefore
 * alternate the two until a round brings nothing new.
 */
#include "bootvane/devices/connect.h"

#include "lib/device_path/text.h"
#include "lib/services/helpers.h"
#include "lib/services/platform.h"
#include "lib/services/protocol.h"
#include "uefi/pci_io.h"

namespace bootvane {
namespace {

Result<void> ConnectInstance(DeviceNodes instance) {
  const DevicePath path = TRY(DevPathDuplicate(instance));
  // Drivers can only be loaded at the lowest task priority.
  const bool may_dispatch = CurrentTplQuery() == TPL_APPLICATION;
  for (EFI_HANDLE previous = nullptr;;) {
    const LocatedDevice device = TRY(LocateDevice(path, EFI_DEVICE_PATH_PROTOCOL_GUID));
    // Finding the same handle twice means that the last connection created nothing deeper.
    // Dispatching may bring the missing driver; when it starts none, its error ends the loop, as
    // does EFI_NOT_FOUND at a raised priority.
    if (device.handle == previous) TRY(may_dispatch ? gDS->Dispatch() : EFI_NOT_FOUND);
    previous = device.handle;
    // The status is not needed: the next lookup shows whether there was progress.
    gBS->ConnectController(device.handle, nullptr, device.remaining.raw(), false);
    // Tested after connecting, so that the device at the path's end gets its drivers too.
    if (device.remaining.empty()) return {};
  }
}

bool IsUsbHost(EFI_HANDLE controller, UsbHost kind) {
  constexpr UINT32 kClassCodeOffset = 9;
  constexpr UINT8 kSerialBusClass = 0x0C;
  constexpr UINT8 kUsbSubclass = 0x03;
  // Mirrors configuration bytes 9, 10 and 11, read as three single bytes, so the order of the
  // fields matters.
  struct {
    UsbHost interface;
    UINT8 subclass;
    UINT8 base_class;
  } code;
  auto* pci = FindProtocol<EFI_PCI_IO_PROTOCOL>(controller);
  return pci != nullptr && !EFI_ERROR(pci->Pci.Read(pci, EfiPciIoWidthUint8, kClassCodeOffset, sizeof code, &code)) &&
         code.base_class == kSerialBusClass && code.subclass == kUsbSubclass &&
         (kind == UsbHost::kAny || kind == code.interface);
}

}  // namespace

Result<void> ConnectPathInstances(DeviceNodes path) {
  Result<void> last;
  for (const DeviceNodes instance : path.Instances()) last = ConnectInstance(instance);
  return last;
}

Result<void> ConnectAllHandles() {
  // Goes through a list taken beforehand; handles that appear meanwhile are reached by the
  // recursive connection of their parents.
  for (EFI_HANDLE handle : TRY(EveryHandle())) gBS->ConnectController(handle, nullptr, nullptr, true);
  return {};
}

Result<void> DisconnectAllHandles() {
  for (EFI_HANDLE handle : TRY(EveryHandle())) gBS->DisconnectController(handle, nullptr, nullptr);
  return {};
}

void ConnectUntilNoDispatch() {
  // Dispatch reports an error once it starts no driver. After each success everything is connected
  // again, since the new drivers may fit old handles.
  do {
    Ignore(ConnectAllHandles());
  } while (!EFI_ERROR(gDS->Dispatch()));
}

void EnsureAllDriversConnected() {
  // The flag is set before the work begins, so a nested call returns at once.
  if (!std::exchange(gAllDriversConnected, true)) ConnectUntilNoDispatch();
}

bool IsUsbShortForm(DeviceNodeView node) {
  return node.As<USB_CLASS_DEVICE_PATH>() != nullptr || node.As<USB_WWID_DEVICE_PATH>() != nullptr;
}

Result<void> ConnectUsbShortForm(UsbHost kind, DevicePathView remaining) {
  const bool is_known_kind = kind == UsbHost::kAny || kind == UsbHost::kUhci || kind == UsbHost::kEhci;
  if (!is_known_kind || !IsUsbShortForm(remaining.First())) return Error(EFI_INVALID_PARAMETER);
  bool has_connected = false;
  for (EFI_HANDLE controller : TRY(HandlesWith(EFI_PCI_IO_PROTOCOL_GUID))) {
    if (!IsUsbHost(controller, kind)) continue;
    // The device may be behind any of the hosts, so the loop goes on after a success; one success
    // is enough for the result.
    has_connected |= !EFI_ERROR(gBS->ConnectController(controller, nullptr, remaining.raw(), false));
  }
  return has_connected ? EFI_SUCCESS : EFI_NOT_FOUND;
}

Result<String> PathToDisplayText(DeviceNodes path) {
  return DevPathRenderText(path, {.display_only = true, .allow_shortcuts = true});
}

}  // namespace bootvane

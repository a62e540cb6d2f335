#include "treeplant/loading/connect.h"

#include "lib/device_path/locate.h"
#include "lib/services/platform.h"
#include "lib/services/protocol.h"
#include "uefi/block_io.h"
#include "uefi/usb_io.h"

namespace treeplant {
namespace {

bool UsbNodeIsRemovable(DeviceNodeView node) {
  return node.As<USB_CLASS_DEVICE_PATH>() != nullptr || node.As<USB_WWID_DEVICE_PATH>() != nullptr;
}

bool UsbNodeMatches(DeviceNodeView wanted, DeviceNodeView node) {
  // The rest of a WWID node, behind the interface's number, is the vendor, the product and the serial number.
  if (wanted.As<USB_WWID_DEVICE_PATH>() != nullptr && node.As<USB_WWID_DEVICE_PATH>() != nullptr) {
    constexpr size_t kIdentity = offsetof(USB_WWID_DEVICE_PATH, VendorId);
    return BytesEqual(wanted.bytes().subspan(kIdentity), node.bytes().subspan(kIdentity));
  }
  const auto* pattern = wanted.As<USB_CLASS_DEVICE_PATH>();
  const auto* device = node.As<USB_CLASS_DEVICE_PATH>();
  const auto fits = []<typename Field>(Field asked, Field found) { return asked == Field(-1) || asked == found; };
  return pattern != nullptr && device != nullptr && fits(pattern->VendorId, device->VendorId) &&
         fits(pattern->ProductId, device->ProductId) && fits(pattern->DeviceClass, device->DeviceClass) &&
         fits(pattern->DeviceSubClass, device->DeviceSubClass) && fits(pattern->DeviceProtocol, device->DeviceProtocol);
}

bool HdNodeIsRemovable(DeviceNodeView node) { return node.As<HARDDRIVE_DEVICE_PATH>() != nullptr; }

bool HdNodeMatches(DeviceNodeView wanted, DeviceNodeView node) {
  const auto& asked = *wanted.As<HARDDRIVE_DEVICE_PATH>();
  const auto* found = node.As<HARDDRIVE_DEVICE_PATH>();
  return found != nullptr && found->SignatureType == asked.SignatureType &&
         found->PartitionNumber == asked.PartitionNumber && BytesEqual(found->Signature, asked.Signature);
}

// The kinds of node that name a device wherever it is plugged in.
struct RemovableKind {
  bool (*is_removable)(DeviceNodeView node);
  bool (*matches)(DeviceNodeView wanted, DeviceNodeView node);
  const EFI_GUID& protocol;
};
constexpr RemovableKind kRemovableDeviceTable[] = {
    {UsbNodeIsRemovable, UsbNodeMatches, EFI_USB_IO_PROTOCOL_GUID},
    {HdNodeIsRemovable, HdNodeMatches, EFI_DISK_IO_PROTOCOL_GUID},
};

const RemovableKind* KindOf(DeviceNodeView node) {
  for (const RemovableKind& kind : kRemovableDeviceTable) {
    if (kind.is_removable(node)) return &kind;
  }
  return nullptr;
}

std::optional<DeviceNodeView> FirstRemovableNode(DevicePathView path) {
  for (const DeviceNodeView node : path) {
    if (KindOf(node) != nullptr) return node;
  }
  return std::nullopt;
}

bool BdsPathHasRemovableNode(DevicePathView path) { return FirstRemovableNode(path).has_value(); }

Result<DevicePathView> FindDeviceForNode(DeviceNodeView wanted) {
  const RemovableKind& kind = *KindOf(wanted);
  for (EFI_HANDLE handle : TRY(HandlesWith(kind.protocol))) {
    const DevicePathView path = DevPathOfHandle(handle).ValueOr({});
    for (const DeviceNodeView node : path) {
      if (kind.matches(wanted, node)) return path;
    }
  }
  return Error(EFI_NOT_FOUND);
}

void BdsConnectEverything() {
  do {
    const Result<Vector<EFI_HANDLE>> handles = EveryHandle();
    if (!handles) return;
    for (EFI_HANDLE handle : *handles) gBS->ConnectController(handle, nullptr, nullptr, true);
  } while (gDS != nullptr && !EFI_ERROR(gDS->Dispatch()));
}

Result<DevicePath> BdsResolveRemovablePath(DevicePathView path) {
  const std::optional<DeviceNodeView> node = FirstRemovableNode(path);
  if (!node) return Error(EFI_NOT_FOUND);
  Result<DevicePathView> device = FindDeviceForNode(*node);
  if (device.Status() == EFI_NOT_FOUND) {
    BdsConnectEverything();
    device = FindDeviceForNode(*node);
  }
  return DevPathAppend(TRY(device), path.After(*node));
}

// Connects handle after handle along the path, and dispatches more drivers when it gets no further.
Result<void> ConnectAlong(ConnectedPath& connection) {
  const auto locate = [&]() -> Result<void> {
    const LocatedDevice located = TRY(LocateDevice(connection.path, EFI_DEVICE_PATH_PROTOCOL_GUID));
    connection.handle = located.handle;
    connection.remaining = located.remaining;
    return {};
  };
  const auto connect = [&] {
    return gBS->ConnectController(connection.handle, nullptr, connection.remaining.raw(), false);
  };

  do {
    const EFI_HANDLE previous = connection.handle;
    TRY(locate());
    if (connection.handle == previous) TRY(gDS != nullptr ? gDS->Dispatch() : EFI_NOT_FOUND);
    TRY(connect());
  } while (!connection.remaining.empty());
  TRY(locate());
  return connect();
}

// None when the path gets stuck where only looking for its device elsewhere could help.
std::optional<ConnectedPath> TryToConnect(DevicePath path) {
  const DevicePathView whole = path;
  ConnectedPath connection = {.path = std::move(path), .handle = nullptr, .remaining = whole};
  if (ConnectAlong(connection) || connection.path.First().As<MEMMAP_DEVICE_PATH>() != nullptr) return connection;
  // What no driver serves, such as a file or a server, is left to the loaders.
  const bool is_stuck =
      connection.handle == nullptr || connection.remaining.empty() || BdsPathHasRemovableNode(connection.remaining);
  return is_stuck ? std::nullopt : std::optional(std::move(connection));
}

}  // namespace

Result<ConnectedPath> BdsConnectPath(DevicePathView path) {
  std::optional<ConnectedPath> connection = TryToConnect(TRY(DevPathDuplicate(path)));
  if (!connection) connection = TryToConnect(TRY(BdsResolveRemovablePath(path)));
  if (!connection) return Error(EFI_NOT_FOUND);
  return *std::move(connection);
}

}  // namespace treeplant

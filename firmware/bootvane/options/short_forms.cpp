#include "bootvane/options/short_forms.h"

#include "bootvane/devices/connect.h"
#include "bootvane/devices/consoles.h"
#include "bootvane/options/loading.h"
#include "bootvane/reports.h"
#include "lib/base/text.h"
#include "lib/services/protocol.h"
#include "uefi/block_io.h"

namespace bootvane {
namespace {

constexpr size_t kMostCachedPartitions = 12;

DevicePath ReadPartitionCache() {
  Result<DevicePath> cache = ReadPathVariable(kPartitionCache, HDDP_VARIABLE_GUID);
  if (cache.Status() == EFI_INVALID_PARAMETER) DeleteOrReport(kPartitionCache, HDDP_VARIABLE_GUID);
  return std::move(cache).ValueOr({});
}

Result<void> CacheAsLatest(DeviceNodes cache, DeviceNodes partition) {
  if (cache.FirstInstance() == partition) return {};
  const DevicePath older = TRY(PathRemovePartMatches(cache, partition));
  DevicePath updated = TRY(DevPathDuplicate(partition));
  size_t count = 1;
  for (const DeviceNodes instance : older.Instances()) {
    if (!instance.empty() && ++count <= kMostCachedPartitions) TRY(updated.AppendInstance(instance));
  }
  return SetVariableReportingErrors(kPartitionCache, HDDP_VARIABLE_GUID, kStoredBootVariable, updated.bytes());
}

Result<DeviceNodes> FindPartition(DeviceNodes cache, const HARDDRIVE_DEVICE_PATH& wanted) {
  for (const DeviceNodes instance : cache.Instances()) {
    if (HardDriveNodeMatches(instance, wanted) && ConnectPathInstances(instance)) return instance;
  }
  ConnectUntilNoDispatch();
  for (EFI_HANDLE device : TRY(HandlesWith(EFI_BLOCK_IO_PROTOCOL_GUID))) {
    const DeviceNodes path = DevPathOfHandle(device).ValueOr({});
    if (HardDriveNodeMatches(path, wanted)) return path;
  }
  return Error(EFI_NOT_FOUND);
}

// A field of a class node with all its bits set stands for any value.
template <typename Field>
bool Fits(Field wanted, Field found) {
  return wanted == static_cast<Field>(-1) || wanted == found;
}

bool SerialNumberEndsWith(EFI_USB_IO_PROTOCOL& usb, UINT8 string_id, TextView ending) {
  UINT16* languages = nullptr;
  UINT16 table_size = 0;
  if (EFI_ERROR(usb.UsbGetSupportedLanguages(&usb, &languages, &table_size)) || languages == nullptr) return false;
  for (const UINT16 language : std::span(languages, table_size / sizeof(UINT16))) {
    Owned<CHAR16> serial;
    if (EFI_ERROR(usb.UsbGetStringDescriptor(&usb, language, string_id, serial.Out())) || !serial) continue;
    if (ViewOf(serial.Get()).ends_with(ending)) return true;
  }
  return false;
}

Result<LoadedImage> LoadFromUsbDevice(DevicePathView device, DevicePathView rest) {
  // Loading and connecting may remove the handle that owns the view.
  const DevicePath own = TRY(DevPathDuplicate(device));
  if (!rest.empty()) {
    const DevicePath file = TRY(DevPathAppend(own, rest));
    Ignore(ConnectPathInstances(file));
    if (Result<LoadedImage> image = LoadBootImage(file)) return image;
  }
  return LoadDefaultFile(TRY(FindRemovableBootHandle(own)));
}

Result<LoadedImage> LoadUsbShortFormImage(DevicePathView path, DeviceNodeView node) {
  for (EFI_HANDLE handle : TRY(HandlesWith(EFI_USB_IO_PROTOCOL_GUID))) {
    auto* usb = FindProtocol<EFI_USB_IO_PROTOCOL>(handle);
    const Result<DevicePathView> device = DevPathOfHandle(handle);
    if (usb == nullptr || !device || !device->StartsWith(path.Before(node))) continue;
    if (!UsbClassNodeMatches(*usb, node) && !UsbWwidNodeMatches(*usb, node)) continue;
    if (Result<LoadedImage> image = LoadFromUsbDevice(*device, path.After(node))) return image;
  }
  return Error(EFI_NOT_FOUND);
}

}  // namespace

bool HardDriveNodeMatches(DeviceNodes device, const HARDDRIVE_DEVICE_PATH& wanted) {
  const std::optional<DeviceNodeView> node = device.Find<HARDDRIVE_DEVICE_PATH>();
  if (!node) return false;
  const HARDDRIVE_DEVICE_PATH& found = *node->As<HARDDRIVE_DEVICE_PATH>();
  if (found.MBRType != wanted.MBRType || found.SignatureType != wanted.SignatureType) return false;
  if (wanted.SignatureType == SIGNATURE_TYPE_GUID) return BytesEqual(found.Signature, wanted.Signature);
  // An MBR's signature is that of the whole disk.
  return wanted.SignatureType == SIGNATURE_TYPE_MBR && found.PartitionNumber == wanted.PartitionNumber &&
         BytesEqual(BytesAt(found.Signature, sizeof(UINT32)), BytesAt(wanted.Signature, sizeof(UINT32)));
}

Result<DevicePath> ExpandHardDriveShortForm(DevicePathView path) {
  const auto* wanted = path.First().As<HARDDRIVE_DEVICE_PATH>();
  if (wanted == nullptr) return Error(EFI_UNSUPPORTED);
  const DevicePath cache = ReadPartitionCache();
  const DeviceNodes partition = TRY(FindPartition(cache, *wanted));
  Ignore(CacheAsLatest(cache, partition));
  return DevPathAppend(partition, path.After(path.First()));
}

bool UsbClassNodeMatches(EFI_USB_IO_PROTOCOL& usb, DeviceNodeView node) {
  const auto* wanted = node.As<USB_CLASS_DEVICE_PATH>();
  EFI_USB_DEVICE_DESCRIPTOR device;
  if (wanted == nullptr || EFI_ERROR(usb.UsbGetDeviceDescriptor(&usb, &device))) return false;
  if (!Fits(wanted->VendorId, device.IdVendor) || !Fits(wanted->ProductId, device.IdProduct)) return false;

  const auto has_class = [wanted](UINT8 base_class, UINT8 subclass, UINT8 protocol) {
    return Fits(wanted->DeviceClass, base_class) && Fits(wanted->DeviceSubClass, subclass) &&
           Fits(wanted->DeviceProtocol, protocol);
  };
  if (device.DeviceClass != 0) return has_class(device.DeviceClass, device.DeviceSubClass, device.DeviceProtocol);
  EFI_USB_INTERFACE_DESCRIPTOR interface;
  return !EFI_ERROR(usb.UsbGetInterfaceDescriptor(&usb, &interface)) &&
         has_class(interface.InterfaceClass, interface.InterfaceSubClass, interface.InterfaceProtocol);
}

bool UsbWwidNodeMatches(EFI_USB_IO_PROTOCOL& usb, DeviceNodeView node) {
  const auto* wanted = node.As<USB_WWID_DEVICE_PATH>();
  EFI_USB_DEVICE_DESCRIPTOR device;
  EFI_USB_INTERFACE_DESCRIPTOR interface;
  if (wanted == nullptr || EFI_ERROR(usb.UsbGetDeviceDescriptor(&usb, &device))) return false;
  if (wanted->VendorId != device.IdVendor || wanted->ProductId != device.IdProduct) return false;
  if (EFI_ERROR(usb.UsbGetInterfaceDescriptor(&usb, &interface))) return false;
  if (wanted->InterfaceNumber != interface.InterfaceNumber || device.StrSerialNumber == 0) return false;
  const Result<String> serial = StringFromBytes(node.bytes().subspan(sizeof *wanted));
  return serial && SerialNumberEndsWith(usb, device.StrSerialNumber, *serial);
}

std::optional<DeviceNodeView> FindUsbShortForm(DeviceNodes path) {
  for (const DeviceNodeView node : path) {
    if (IsUsbShortForm(node)) return node;
  }
  return std::nullopt;
}

Result<LoadedImage> ExpandUsbShortForm(DevicePathView path) {
  const std::optional<DeviceNodeView> node = FindUsbShortForm(path);
  if (!node) return Error(EFI_UNSUPPORTED);
  Result<LoadedImage> image = LoadUsbShortFormImage(path, *node);
  if (image || !path.Before(*node).empty()) return image;
  Ignore(ConnectUsbShortForm(UsbHost::kAny, path));
  return LoadUsbShortFormImage(path, *node);
}

}  // namespace bootvane

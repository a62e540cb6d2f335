#include "bootvane/pages/form_sets.h"

#include "lib/base/format.h"
#include "lib/device_path/locate.h"
#include "lib/hii/packages.h"
#include "lib/hii/protocols.h"
#include "lib/hii/walker.h"
#include "lib/services/protocol.h"
#include "uefi/pci_io.h"

namespace bootvane {
namespace {

// Adds nothing for a handle that has no MAC address.
Result<void> AddNetworkDevice(Vector<String>& devices, EFI_HANDLE handle) {
  String text = TRY(MacAddressText(DevPathOfHandle(handle).ValueOr({})));
  return text.empty() ? Result<void>() : devices.Append(std::move(text));
}

// A page hangs either below a network device, or on the PCI controller whose children the devices are.
Result<Vector<String>> NetworkDevicesOf(EFI_HII_HANDLE list) {
  Vector<String> devices;
  EFI_HANDLE driver = nullptr;
  gHiiDatabaseProtocol->GetPackageListHandle(gHiiDatabaseProtocol, list, &driver);
  if (driver == nullptr) return devices;
  TRY(AddNetworkDevice(devices, driver));
  const Result<DevicePathView> path = DevPathOfHandle(driver);
  if (!devices.empty() || !path) return devices;

  const Result<LocatedDevice> controller = LocateDevice(*path, EFI_DEVICE_PATH_PROTOCOL_GUID);
  if (!controller || !controller->remaining.empty()) return devices;
  for (const auto& opener : OpenersOf(controller->handle, EFI_PCI_IO_PROTOCOL_GUID).ValueOr({})) {
    if ((opener.Attributes & EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER) == 0) continue;
    TRY(AddNetworkDevice(devices, opener.ControllerHandle));
  }
  return devices;
}

bool IsSetupFormSet(IfrOpcode opcode) {
  const bool is_classless =
      opcode.Code() == EFI_IFR_FORM_SET_OP && opcode.Span().size() == offsetof(EFI_IFR_FORM_SET, Flags);
  return is_classless || opcode.IsFormSetOfClass(EFI_HII_PLATFORM_SETUP_FORMSET_GUID);
}

Result<void> AddFormSetsOf(Vector<SetupFormSet>& found, EFI_HII_HANDLE handle) {
  const Bytes list = TRY(HiiExportPackageList(handle));
  for (const HiiPackage package : TRY(HiiPackagesOf(list))) {
    if (package.Type() != EFI_HII_PACKAGE_FORMS) continue;
    for (const IfrOpcode opcode : TRY(IfrOpcodes::Parse(package.Body()))) {
      if (!IsSetupFormSet(opcode)) continue;
      const ByteSpan bytes = opcode.Span();
      TRY(found.Append({.handle = handle,
                        .guid = *ReadAt<EFI_GUID>(bytes, offsetof(EFI_IFR_FORM_SET, Guid)),
                        .title = *ReadAt<EFI_STRING_ID>(bytes, offsetof(EFI_IFR_FORM_SET, FormSetTitle)),
                        .help = *ReadAt<EFI_STRING_ID>(bytes, offsetof(EFI_IFR_FORM_SET, Help)),
                        .network_devices = TRY(NetworkDevicesOf(handle))}));
    }
  }
  return {};
}

}  // namespace

Result<Vector<SetupFormSet>> FindSetupFormSets() {
  Vector<SetupFormSet> found;
  for (EFI_HII_HANDLE handle : TRY(HiiCollectHandles())) {
    // One driver's damaged list doesn't hide the pages of the others.
    if (AddFormSetsOf(found, handle).Status() == EFI_OUT_OF_RESOURCES) return Error(EFI_OUT_OF_RESOURCES);
  }
  return found;
}

Result<String> MacAddressText(DevicePathView path) {
  constexpr UINT8 kEthernet = 1;
  constexpr size_t kEthernetAddressSize = 6;
  const std::optional<DeviceNodeView> node = path.Find<MAC_ADDR_DEVICE_PATH>();
  if (!node) return String();
  const auto* mac = node->As<MAC_ADDR_DEVICE_PATH>();
  const ByteSpan address = node->data().first(mac->IfType <= kEthernet ? kEthernetAddressSize : sizeof mac->MacAddress);

  String text = TRY(String::Copy(u"MAC"));
  for (const UINT8 byte : address) TRY(StrAppendFormat(text, u":%02x", byte));
  UINT16 vlan_id = 0;
  for (const DeviceNodeView later : path.After(*node)) {
    if (const auto* vlan = later.As<VLAN_DEVICE_PATH>()) vlan_id = vlan->VlanId;
  }
  if (vlan_id != 0) TRY(StrAppendFormat(text, u"\\%04x", vlan_id));
  return text;
}

}  // namespace bootvane

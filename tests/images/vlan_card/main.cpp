// A network card that only keeps a list of VLANs. It begins with as many as the variable "VlanCount" says, numbered
// from 1, and refuses any change to VLAN 13.

#include "lib/device_path/device_path.h"
#include "lib/services/image.h"
#include "lib/services/protocol.h"
#include "lib/services/variable.h"
#include "uefi/simple_network.h"
#include "uefi/vlan_config.h"

namespace {

constexpr UINT16 kStubbornVlan = 13;

constinit Vector<EFI_VLAN_FIND_DATA> gVlans;

EFI_STATUS EFIAPI Set(EFI_VLAN_CONFIG_PROTOCOL* /*self*/, UINT16 vlan_id, UINT8 priority) {
  if (vlan_id == kStubbornVlan) return EFI_DEVICE_ERROR;
  gVlans.EraseIf([&](const EFI_VLAN_FIND_DATA& vlan) { return vlan.VlanId == vlan_id; });
  return gVlans.Append({vlan_id, priority}).Status();
}

EFI_STATUS EFIAPI Find(EFI_VLAN_CONFIG_PROTOCOL* /*self*/, const UINT16* /*vlan_id*/, UINT16* count,
                       EFI_VLAN_FIND_DATA** entries) {
  if (gVlans.empty()) return EFI_NOT_FOUND;
  *entries = TRY(Vector<EFI_VLAN_FIND_DATA>::Copy(gVlans)).Release();
  *count = static_cast<UINT16>(gVlans.size());
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI Remove(EFI_VLAN_CONFIG_PROTOCOL* /*self*/, UINT16 vlan_id) {
  if (vlan_id == kStubbornVlan) return EFI_DEVICE_ERROR;
  gVlans.EraseIf([&](const EFI_VLAN_FIND_DATA& vlan) { return vlan.VlanId == vlan_id; });
  return EFI_SUCCESS;
}

constinit EFI_VLAN_CONFIG_PROTOCOL gVlanConfig = {Set, Find, Remove};
constinit EFI_SIMPLE_NETWORK_MODE gMode = {.HwAddressSize = 6, .CurrentAddress = {{0x02, 0, 0, 0xAB, 0xCD, 0xEF}}};
constinit EFI_SIMPLE_NETWORK_PROTOCOL gNetwork = {.Mode = &gMode};

// No driver can start on a card that can't send.
EFI_STATUS EFIAPI Refuse(EFI_SIMPLE_NETWORK_PROTOCOL* /*self*/) { return EFI_UNSUPPORTED; }

Result<void> PlugIn() {
  const UINT8 count = ReadVariableAs<UINT8>(u"VlanCount", EFI_GLOBAL_VARIABLE).ValueOr(0);
  for (UINT16 id = 1; id <= count; ++id) TRY(gVlans.Append({id, 0}));

  auto node = MakeNode<MAC_ADDR_DEVICE_PATH>();
  node.MacAddress = gMode.CurrentAddress;
  node.IfType = 1;
  gNetwork.Start = Refuse;
  const auto* path = TRY(TRY(DevPathAppendNode({}, node)).Release());
  EFI_HANDLE card = nullptr;
  return gBS->InstallMultipleProtocolInterfaces(&card, &EFI_DEVICE_PATH_PROTOCOL_GUID, path, &gNetwork.kGuid, &gNetwork,
                                                &gVlanConfig.kGuid, &gVlanConfig, nullptr);
}

}  // namespace

constinit const ImageDefinition gImage = {.libraries = {}, .entry = PlugIn};

#include "lib/net/interface.h"

#include "lib/base/format.h"
#include "lib/base/scope.h"
#include "lib/device_path/device_path.h"
#include "lib/net/service.h"
#include "uefi/managed_network.h"

namespace {

using SimpleNetwork = EFI_SIMPLE_NETWORK_PROTOCOL;

Result<MacAddress> CurrentAddressIn(const EFI_SIMPLE_NETWORK_MODE& mode) {
  if (mode.HwAddressSize > sizeof(EFI_MAC_ADDRESS)) return Error(EFI_DEVICE_ERROR);
  MacAddress mac = {.address = {}, .size = mode.HwAddressSize};
  __builtin_memcpy(&mac.address, &mode.CurrentAddress, mac.size);
  return mac;
}

// Restarting a card clears its filters, and they are set again.
Result<bool> ProbeRunningCard(SimpleNetwork* snp) {
  const EFI_SIMPLE_NETWORK_MODE before = *snp->Mode;
  if (before.MCastFilterCount > MAX_MCAST_FILTER_CNT) return Error(EFI_DEVICE_ERROR);
  TRY(snp->Shutdown(snp));
  TRY(snp->Stop(snp));
  TRY(snp->Start(snp));
  TRY(snp->Initialize(snp, 0, 0));
  const bool is_present = snp->Mode->MediaPresent != 0;

  const bool has_groups = before.MCastFilterCount != 0;
  TRY(snp->ReceiveFilters(snp, before.ReceiveFilterSetting, before.ReceiveFilterMask ^ before.ReceiveFilterSetting,
                          has_groups ? 0 : 1, before.MCastFilterCount, has_groups ? before.MCastFilter : nullptr));
  return is_present;
}

Result<bool> ProbeStartedCard(SimpleNetwork* snp) {
  if (EFI_ERROR(snp->Initialize(snp, 0, 0))) return Error(EFI_DEVICE_ERROR);
  const bool is_present = snp->Mode->MediaPresent != 0;
  snp->Shutdown(snp);
  return is_present;
}

Result<bool> ProbeStoppedCard(SimpleNetwork* snp) {
  const ScopeGuard stop_again([snp] { snp->Stop(snp); });
  TRY(snp->Start(snp));
  return ProbeStartedCard(snp);
}

}  // namespace

Result<NetworkCard> NetSnpHandleOf(EFI_HANDLE service) {
  EFI_HANDLE handle = service;
  if (!HasProtocol(service, SimpleNetwork::kGuid)) {
    const EFI_DEVICE_PATH_PROTOCOL* path = TRY(DevPathOfHandle(service)).raw();
    TRY(gBS->LocateDevicePath(&SimpleNetwork::kGuid, &path, &handle));
  }
  return NetworkCard{.handle = handle, .snp = TRY(HandleProtocol<SimpleNetwork>(handle))};
}

UINT16 NetVlanIdOf(EFI_HANDLE service) {
  const auto node = DevPathOfHandle(service).ValueOr({}).Find<VLAN_DEVICE_PATH>();
  return node ? node->As<VLAN_DEVICE_PATH>()->VlanId : 0;
}

Result<MacAddress> NetMacAddressOf(EFI_HANDLE service) {
  if (const Result<NetworkCard> card = NetSnpHandleOf(service)) return CurrentAddressIn(*card->snp->Mode);

  const auto mnp = TRY(Service<EFI_MANAGED_NETWORK_PROTOCOL>::Open(service));
  EFI_SIMPLE_NETWORK_MODE mode{};
  // A child that isn't configured says so, but tells the mode all the same.
  const EFI_STATUS status = mnp->GetModeData(mnp.Get(), nullptr, &mode);
  if (status != EFI_NOT_STARTED) TRY(status);
  return CurrentAddressIn(mode);
}

Result<String> NetMacStringOf(EFI_HANDLE service) {
  const MacAddress mac = TRY(NetMacAddressOf(service));
  String text;
  for (const UINT8 byte : mac.Span()) TRY(StrAppendFormat(text, u"%02x", byte));
  if (const UINT16 vlan_id = NetVlanIdOf(service)) TRY(StrAppendFormat(text, u"\\%04x", vlan_id));
  return text;
}

Result<bool> NetDetectMediaPresent(EFI_HANDLE service) {
  const Result<NetworkCard> card = NetSnpHandleOf(service);
  if (!card) return Error(EFI_INVALID_PARAMETER);
  SimpleNetwork* snp = card->snp;
  if (snp->Mode->MediaPresentSupported == 0) return Error(EFI_UNSUPPORTED);

  // Asking for the status brings MediaPresent up to date.
  UINT32 interrupts = 0;
  TRY(snp->GetStatus(snp, &interrupts, nullptr));
  if (snp->Mode->MediaPresent != 0) return true;

  switch (snp->Mode->State) {
    case EfiSimpleNetworkStopped: return ProbeStoppedCard(snp);
    case EfiSimpleNetworkStarted: return ProbeStartedCard(snp);
    case EfiSimpleNetworkInitialized: return ProbeRunningCard(snp);
    default: return Error(EFI_DEVICE_ERROR);
  }
}

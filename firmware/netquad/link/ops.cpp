#include "netquad/link/ops.h"

namespace netquad {

void Ip4LinkOps::CancelDatagram(UINT64 datagram, EFI_STATUS status) {
  Ip4InterfaceCancelFrames(link_.nic, status,
                           [datagram](const auto& frame) { return frame.Origin.Datagram == datagram; });
}

void Ip4LinkOps::CancelReported(FunctionRef<bool(const Ip4SendReport&)> is_given_up) {
  Ip4InterfaceCancelFrames(link_.nic, EFI_ABORTED, [is_given_up](const Ip4FrameSendRequest& frame) {
    return frame.Origin.Report != nullptr && is_given_up(*frame.Origin.Report);
  });
}

Result<void> Ip4LinkOps::JoinGroup(const EFI_MAC_ADDRESS& mac) {
  const auto& mnp = link_.nic.Mnp;
  const EFI_STATUS joined = mnp->Groups(mnp.Get(), true, &mac);
  if (joined != EFI_ALREADY_STARTED) TRY(joined);
  return {};
}

Result<void> Ip4LinkOps::LeaveGroup(const EFI_MAC_ADDRESS& mac) {
  const auto& mnp = link_.nic.Mnp;
  const EFI_STATUS left = mnp->Groups(mnp.Get(), false, &mac);
  if (left != EFI_NOT_FOUND) TRY(left);
  return {};
}

EFI_STATUS Ip4LinkOps::Poll() const {
  const auto& mnp = link_.nic.Mnp;
  return mnp->Poll(mnp.Get());
}

Result<void> Ip4LinkOps::DescribeMnp(EFI_MANAGED_NETWORK_CONFIG_DATA* config, EFI_SIMPLE_NETWORK_MODE* mode) const {
  const auto& mnp = link_.nic.Mnp;
  return mnp->GetModeData(mnp.Get(), config, mode);
}

Result<ProtocolUse> Ip4LinkOps::OpenMnp(EFI_HANDLE child) const {
  const Ip4Link& link = link_.nic;
  return ProtocolUse::Open(link.Mnp.Handle(), EFI_MANAGED_NETWORK_PROTOCOL_GUID, link.Image, child,
                           EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER);
}

}  // namespace netquad

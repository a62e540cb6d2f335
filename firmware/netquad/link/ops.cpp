#include "netquad/link/ops.h"

namespace netquad {

Result<Shared<Ip4LinkInterface>> Ip4LinkOps::NewInterface(Ip4Address address, Ip4Address mask,
                                                          std::optional<EFI_STATUS> refused) {
  Result<Ip4Station> station = Ip4InterfaceSetAddress(link_.nic, address, mask);
  if (!station && refused.has_value()) return Error(*refused);
  return Ip4InterfaceCreate(link_.nic, TRY(std::move(station)));
}

Shared<Ip4LinkInterface> Ip4LinkOps::ShareInterface(Ip4Address address, Ip4Address mask) {
  Ip4LinkInterface* found = Ip4InterfaceByStation(link_.nic, address, mask);
  return found != nullptr ? Shared<Ip4LinkInterface>::Of(*found) : Shared<Ip4LinkInterface>();
}

Shared<Ip4LinkInterface> Ip4LinkOps::ShareInterface(const Ip4LinkInterface& interface) {
  // Each interface is on the list for as long as it lives.
  Ip4LinkInterface** listed = link_.nic.Interfaces.FindIf([&](const auto* one) { return one == &interface; });
  ASSERT(listed != nullptr);
  return Shared<Ip4LinkInterface>::Of(**listed);
}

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

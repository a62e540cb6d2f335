// What the layers above have of the link: its record to read, and the few changes that they may ask of it, each by
// name. Nothing above link/ writes its record, nor calls MNP itself.
#pragma once

#include <optional>

#include "lib/base/function_ref.h"
#include "netquad/link/record.h"

namespace netquad {

class Ip4LinkOps {
 public:
  explicit Ip4LinkOps(Ip4LinkRecord& link) : link_(link) {}

  const Ip4Link& View() const { return link_.nic; }

  // A new datagram's number, which each of its frames carries in its origin.
  UINT64 NewDatagramNumber() { return ++link_.nic.DatagramCount; }
  // An interface without an address, as the last of the link's.
  Result<Shared<Ip4LinkInterface>> NewInterface() { return Ip4InterfaceCreate(link_.nic); }
  // One with this address, as the last of the link's. EFI_OUT_OF_RESOURCES if there is no room for it. An address
  // that it can't have (of class D or E, a mask that is not contiguous, or one that ARP refuses) fails with `refused`,
  // if the caller's interface names the one status for that, and else with the cause.
  Result<Shared<Ip4LinkInterface>> NewInterface(Ip4Address address, Ip4Address mask,
                                                std::optional<EFI_STATUS> refused = std::nullopt);
  // Another reference to the configured interface with exactly this address and mask; none if there is none.
  Shared<Ip4LinkInterface> ShareInterface(Ip4Address address, Ip4Address mask);
  // Another reference to one of the link's interfaces, such as one that a look-up of the view found, to send through.
  Shared<Ip4LinkInterface> ShareInterface(const Ip4LinkInterface& interface);
  // Puts one of the link's interfaces first, as the default one.
  void MakeDefault(const Ip4LinkInterface& interface) { Ip4InterfaceMakeDefault(link_.nic, interface); }

  // Sends a packet as one frame through one of the link's interfaces. A frame that is refused here is not reported to
  // its origin.
  Result<void> SendFrame(Ip4LinkInterface& interface, Packet packet, Ip4Address next_hop,
                         const Ip4FrameOrigin& origin) {
    return Ip4InterfaceSendFrame(link_.nic, interface, std::move(packet), next_hop, origin);
  }
  // Ends the frames of this datagram: with `status`, or with that of MNP if it has them already.
  void CancelDatagram(UINT64 datagram, EFI_STATUS status);
  // Ends with EFI_ABORTED the frames of the children's datagrams whose reports these are, all in the order of their
  // making.
  void CancelReported(FunctionRef<bool(const Ip4SendReport&)> is_given_up);

  // Has MNP take the frames to a group's hardware address, or stop. Several groups may share one, so ip/ counts them.
  Result<void> JoinGroup(const EFI_MAC_ADDRESS& mac);
  Result<void> LeaveGroup(const EFI_MAC_ADDRESS& mac);

  // The MNP child's receive, for a child that polls: MNP takes in what has arrived.
  EFI_STATUS Poll() const;
  // MNP's own mode data, either of which may be left out.
  Result<void> DescribeMnp(EFI_MANAGED_NETWORK_CONFIG_DATA* config, EFI_SIMPLE_NETWORK_MODE* mode) const;
  // Records a child as a user of the MNP child.
  Result<ProtocolUse> OpenMnp(EFI_HANDLE child) const;

 private:
  Ip4LinkRecord& link_;
};

}  // namespace netquad

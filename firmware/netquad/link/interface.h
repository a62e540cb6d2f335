// One address of the driver on a link, with the ARP child that answers for it.
#pragma once

#include <optional>

#include "lib/base/shared.h"
#include "lib/base/string.h"
#include "lib/net/address.h"
#include "lib/net/service.h"
#include "uefi/arp.h"

namespace netquad {

struct Ip4Link;

// What a destination address is to this host, from the least to the most specific.
enum class Ip4CastType : UINT8 {
  kNone,
  kPromiscuous,
  kLocalHost,
  kMulticast,
  kLimitedBroadcast,
  kSubnetBroadcast,
  kNetBroadcast,
};

constexpr bool IsBroadcast(Ip4CastType type) { return type >= Ip4CastType::kLimitedBroadcast; }

// An interface keeps its address for life. Its end cancels the frames that were sent through it. Those who hold it may
// read its link, and change the link only through link/'s functions and operations.
struct Ip4LinkInterface {
  explicit Ip4LinkInterface(Ip4Link& link);
  Ip4LinkInterface(const Ip4LinkInterface&) = delete;
  Ip4LinkInterface& operator=(const Ip4LinkInterface&) = delete;
  ~Ip4LinkInterface();

  bool IsOnSubnet(Ip4Address address) const { return address.InSubnet(Address, SubnetMask); }
  // Whether the address lies on the subnet and is none of its broadcast addresses.
  bool IsNeighbour(Ip4Address address) const;
  // Records a child as a user of the ARP child, if there is one.
  Result<ProtocolUse> OpenArp(EFI_HANDLE child) const;
  const Ip4Link& Link() const { return link_; }

  Ip4Address Address;
  Ip4Address SubnetMask;
  Ip4Address SubnetBroadcast;
  Ip4Address NetBroadcast;
  bool Configured = false;
  // None for the address 0.0.0.0, which can only send to everybody or to a group.
  Service<EFI_ARP_PROTOCOL> Arp;

 private:
  Ip4Link& link_;
};

// An interface without an address, as the last of the link's.
Result<Shared<Ip4LinkInterface>> Ip4InterfaceCreate(Ip4Link& link);

// EFI_INVALID_PARAMETER for an address of class D or E, or a mask that is not contiguous.
Result<void> Ip4InterfaceSetAddress(Ip4LinkInterface& interface, Ip4Address address, Ip4Address mask);

// Why no station may have this address with this mask, as the rest of a sentence that begins with the address; null
// when one may.
std::optional<AsciiView> Ip4StationAddressFault(Ip4Address address, Ip4Address mask);

// Whether a child may ask for this address of its own.
bool Ip4StationAddressOk(Ip4Address address, Ip4Address mask);

Ip4CastType Ip4CastOf(Ip4Address address, const Ip4LinkInterface& interface);

// Each gives the first configured interface that fits, or null.
Ip4LinkInterface* Ip4InterfaceByAddress(const Ip4Link& link, Ip4Address address);
Ip4LinkInterface* Ip4InterfaceByNet(const Ip4Link& link, Ip4Address address);
Ip4LinkInterface* Ip4InterfaceByStation(const Ip4Link& link, Ip4Address address, Ip4Address mask);

// Puts one of the link's interfaces first, as the default one.
void Ip4InterfaceMakeDefault(Ip4Link& link, const Ip4LinkInterface& interface);

// The interface for a datagram of the driver's own; null if none is configured.
Ip4LinkInterface* Ip4InterfaceSelect(const Ip4Link& link, Ip4Address destination, Ip4Address source);

}  // namespace netquad

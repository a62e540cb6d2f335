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

// The address that an interface is made with, and the ARP child that answers for it: none for 0.0.0.0, which can only
// send to everybody or to a group.
struct Ip4Station {
  Ip4Address Address;
  Ip4Address SubnetMask;
  Service<EFI_ARP_PROTOCOL> Arp;
};

// An interface keeps the address that it is made with, or its want of one, for life. Its end cancels the frames that
// were sent through it. Making one takes the link's record, which only link/ may write. Those who hold it may read its
// link, and change the link only through link/'s functions and operations.
struct Ip4LinkInterface {
  Ip4LinkInterface(Ip4Link& link, std::optional<Ip4Station> station);
  Ip4LinkInterface(const Ip4LinkInterface&) = delete;
  Ip4LinkInterface& operator=(const Ip4LinkInterface&) = delete;
  ~Ip4LinkInterface();

  bool IsOnSubnet(Ip4Address address) const { return address.InSubnet(Address, SubnetMask); }
  // Whether the address lies on the subnet and is none of its broadcast addresses.
  bool IsNeighbour(Ip4Address address) const;
  // Records a child as a user of the ARP child, if there is one.
  Result<ProtocolUse> OpenArp(EFI_HANDLE child) const;
  const Ip4Link& Link() const { return link_; }

  const Ip4Address Address;
  const Ip4Address SubnetMask;
  const Ip4Address SubnetBroadcast;
  const Ip4Address NetBroadcast;
  const bool Configured;
  const Service<EFI_ARP_PROTOCOL> Arp;

 private:
  Ip4Link& link_;
};

// Sets up the address that an interface is to be made with, since it keeps it for life: has ARP answer for it on the
// link. EFI_INVALID_PARAMETER for an address of class D or E, or a mask that is not contiguous; else ARP's failure, if
// it has one.
Result<Ip4Station> Ip4InterfaceSetAddress(Ip4Link& link, Ip4Address address, Ip4Address mask);

// An interface, with the station's address or without one, as the last of the link's.
Result<Shared<Ip4LinkInterface>> Ip4InterfaceCreate(Ip4Link& link, std::optional<Ip4Station> station = {});

// Whether a child may ask for this address of its own (`NetIp4StationAddressFault` tells why not).
bool Ip4StationAddressOk(Ip4Address address, Ip4Address mask);

Ip4CastType Ip4CastOf(Ip4Address address, const Ip4LinkInterface& interface);

// Each gives the first configured interface that fits, or null: to read from a link that is read, to share from one
// that is written.
const Ip4LinkInterface* Ip4InterfaceByAddress(const Ip4Link& link, Ip4Address address);
const Ip4LinkInterface* Ip4InterfaceByNet(const Ip4Link& link, Ip4Address address);
const Ip4LinkInterface* Ip4InterfaceByStation(const Ip4Link& link, Ip4Address address, Ip4Address mask);
Ip4LinkInterface* Ip4InterfaceByStation(Ip4Link& link, Ip4Address address, Ip4Address mask);

// Puts one of the link's interfaces first, as the default one.
void Ip4InterfaceMakeDefault(Ip4Link& link, const Ip4LinkInterface& interface);

// The interface for a datagram of the driver's own, to read; null if none is configured. `Ip4LinkOps::ShareInterface`
// gives it to send through.
const Ip4LinkInterface* Ip4InterfaceSelect(const Ip4Link& link, Ip4Address destination, Ip4Address source);

}  // namespace netquad

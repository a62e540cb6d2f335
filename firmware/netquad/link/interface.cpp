#include "netquad/link/interface.h"

#include <algorithm>

#include "netquad/link/link.h"

namespace netquad {
namespace {

Result<Service<EFI_ARP_PROTOCOL>> StartArp(const Ip4Link& link, EFI_IPv4_ADDRESS station) {
  auto arp = TRY(Service<EFI_ARP_PROTOCOL>::Open(link.Controller, EFI_OPEN_PROTOCOL_BY_DRIVER, link.Image));
  const EFI_ARP_CONFIG_DATA config{
      .SwAddressType = kEtherTypeIp4, .SwAddressLength = sizeof(station), .StationAddress = &station};
  TRY(arp->Configure(arp.Get(), &config));
  return arp;
}

// The list holds the interfaces to write, and a link that is only read gives them to read.
Ip4LinkInterface* FindConfigured(std::span<Ip4LinkInterface* const> interfaces,
                                 FunctionRef<bool(const Ip4LinkInterface&)> fits) {
  const auto found = std::ranges::find_if(
      interfaces, [&](const Ip4LinkInterface* interface) { return interface->Configured && fits(*interface); });
  return found != interfaces.end() ? *found : nullptr;
}

auto HasAddress(Ip4Address address) {
  return [=](const Ip4LinkInterface& one) { return one.Address == address; };
}

auto IsOnNetOf(Ip4Address address) {
  return [=](const Ip4LinkInterface& one) { return one.IsOnSubnet(address); };
}

auto HasStation(Ip4Address address, Ip4Address mask) {
  return [=](const Ip4LinkInterface& one) { return one.Address == address && one.SubnetMask == mask; };
}

}  // namespace

Ip4LinkInterface::Ip4LinkInterface(Ip4Link& link, std::optional<Ip4Station> station)
    : Address(station ? station->Address : Ip4Address()),
      SubnetMask(station ? station->SubnetMask : Ip4Address()),
      SubnetBroadcast(station ? Address | ~SubnetMask : Ip4Address()),
      NetBroadcast(station ? NetIp4NetBroadcast(Address, SubnetMask) : Ip4Address()),
      Configured(station.has_value()),
      Arp(station ? std::move(station->Arp) : Service<EFI_ARP_PROTOCOL>()),
      link_(link) {}

Ip4LinkInterface::~Ip4LinkInterface() {
  link_.Interfaces.EraseAll(this);
  Ip4InterfaceCancelFrames(link_, EFI_ABORTED, [this](const auto& frame) { return frame.Interface == this; });
}

Result<Ip4Station> Ip4InterfaceSetAddress(Ip4Link& link, Ip4Address address, Ip4Address mask) {
  if (!NetIp4IsAssignable(address, mask)) return Error(EFI_INVALID_PARAMETER);
  Ip4Station station{.Address = address, .SubnetMask = mask};
  if (!address.IsZero()) station.Arp = TRY(StartArp(link, address));
  return station;
}

Result<Shared<Ip4LinkInterface>> Ip4InterfaceCreate(Ip4Link& link, std::optional<Ip4Station> station) {
  Shared<Ip4LinkInterface> interface = TRY(Shared<Ip4LinkInterface>::Make(link, std::move(station)));
  TRY(link.Interfaces.Append(interface.Get()));
  return interface;
}

bool Ip4StationAddressOk(Ip4Address address, Ip4Address mask) { return !NetIp4StationAddressFault(address, mask); }

Result<ProtocolUse> Ip4LinkInterface::OpenArp(EFI_HANDLE child) const {
  if (!Arp) return ProtocolUse();
  return ProtocolUse::Open(Arp.Handle(), EFI_ARP_PROTOCOL_GUID, link_.Image, child,
                           EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER);
}

Ip4CastType Ip4CastOf(Ip4Address address, const Ip4LinkInterface& interface) {
  if (address == interface.Address) return Ip4CastType::kLocalHost;
  if (address == interface.SubnetBroadcast) return Ip4CastType::kSubnetBroadcast;
  if (address == interface.NetBroadcast) return Ip4CastType::kNetBroadcast;
  return Ip4CastType::kNone;
}

bool Ip4LinkInterface::IsNeighbour(Ip4Address address) const {
  return IsOnSubnet(address) && !IsBroadcast(Ip4CastOf(address, *this));
}

const Ip4LinkInterface* Ip4InterfaceByAddress(const Ip4Link& link, Ip4Address address) {
  return FindConfigured(link.Interfaces, HasAddress(address));
}

const Ip4LinkInterface* Ip4InterfaceByNet(const Ip4Link& link, Ip4Address address) {
  return FindConfigured(link.Interfaces, IsOnNetOf(address));
}

const Ip4LinkInterface* Ip4InterfaceByStation(const Ip4Link& link, Ip4Address address, Ip4Address mask) {
  return FindConfigured(link.Interfaces, HasStation(address, mask));
}

Ip4LinkInterface* Ip4InterfaceByStation(Ip4Link& link, Ip4Address address, Ip4Address mask) {
  return FindConfigured(link.Interfaces, HasStation(address, mask));
}

void Ip4InterfaceMakeDefault(Ip4Link& link, const Ip4LinkInterface& interface) {
  // It is on the list already, so this can't fail.
  Ip4LinkInterface** listed = link.Interfaces.FindIf([&](const auto* one) { return one == &interface; });
  ASSERT(listed != nullptr);
  std::rotate(link.Interfaces.begin(), listed, listed + 1);
}

const Ip4LinkInterface* Ip4InterfaceSelect(const Ip4Link& link, Ip4Address destination, Ip4Address source) {
  for (const Ip4LinkInterface* fitting : {Ip4InterfaceByNet(link, destination), Ip4InterfaceByAddress(link, source)}) {
    if (fitting != nullptr && !fitting->Address.IsZero()) return fitting;
  }
  const Ip4LinkInterface* chosen = nullptr;
  for (const Ip4LinkInterface* interface : link.Interfaces) {
    if (interface->Configured && (chosen == nullptr || chosen->Address.IsZero())) chosen = interface;
  }
  return chosen;
}

}  // namespace netquad

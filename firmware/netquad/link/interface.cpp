#include "netquad/link/interface.h"

#include <algorithm>

#include "netquad/link/link.h"

namespace netquad {
namespace {

bool IsAssignable(Ip4Address address, Ip4Address mask) {
  return NetIp4AddressClass(address) <= Ip4Class::kC && NetMaskPrefixLength(mask) != kInvalidPrefixLength;
}

// That of the address's class, or of its subnet if that is wider.
Ip4Address NetBroadcastOf(Ip4Address address, Ip4Address mask) {
  const size_t class_prefix_length = 8 * static_cast<size_t>(NetIp4AddressClass(address));
  return address | ~Ip4Address::Mask(std::min(NetMaskPrefixLength(mask), class_prefix_length));
}

Result<Service<EFI_ARP_PROTOCOL>> StartArp(const Ip4Link& link, EFI_IPv4_ADDRESS station) {
  auto arp = TRY(Service<EFI_ARP_PROTOCOL>::Open(link.Controller, EFI_OPEN_PROTOCOL_BY_DRIVER, link.Image));
  const EFI_ARP_CONFIG_DATA config{
      .SwAddressType = kEtherTypeIp4, .SwAddressLength = sizeof(station), .StationAddress = &station};
  TRY(arp->Configure(arp.Get(), &config));
  return arp;
}

Ip4LinkInterface* FindConfigured(const Ip4Link& link, FunctionRef<bool(const Ip4LinkInterface&)> fits) {
  Ip4LinkInterface* const* found = link.Interfaces.FindIf(
      [&](const Ip4LinkInterface* interface) { return interface->Configured && fits(*interface); });
  return found != nullptr ? *found : nullptr;
}

}  // namespace

Ip4LinkInterface::Ip4LinkInterface(Ip4Link& link) : link_(link) {}

Ip4LinkInterface::~Ip4LinkInterface() {
  link_.Interfaces.EraseAll(this);
  Ip4InterfaceCancelFrames(link_, EFI_ABORTED, [this](const auto& frame) { return frame.Interface == this; });
}

Result<Shared<Ip4LinkInterface>> Ip4InterfaceCreate(Ip4Link& link) {
  Shared<Ip4LinkInterface> interface = TRY(Shared<Ip4LinkInterface>::Make(link));
  TRY(link.Interfaces.Append(interface.Get()));
  return interface;
}

Result<void> Ip4InterfaceSetAddress(Ip4LinkInterface& interface, Ip4Address address, Ip4Address mask) {
  ASSERT(!interface.Configured);
  if (!IsAssignable(address, mask)) return Error(EFI_INVALID_PARAMETER);
  if (!address.IsZero()) interface.Arp = TRY(StartArp(interface.Link(), address));
  interface.Address = address;
  interface.SubnetMask = mask;
  interface.SubnetBroadcast = address | ~mask;
  interface.NetBroadcast = NetBroadcastOf(address, mask);
  interface.Configured = true;
  return {};
}

std::optional<AsciiView> Ip4StationAddressFault(Ip4Address address, Ip4Address mask) {
  if (mask.IsZero()) return address.IsZero() ? std::nullopt : std::optional<AsciiView>("has no subnet");
  if (!IsAssignable(address, mask)) return "is of no class or subnet that a host may have";
  if (address == (address & mask)) return "is its subnet's own address";
  if (address == (address | ~mask)) return "is its subnet's broadcast address";
  if (address == NetBroadcastOf(address, mask)) return "is its network's broadcast address";
  return std::nullopt;
}

bool Ip4StationAddressOk(Ip4Address address, Ip4Address mask) { return !Ip4StationAddressFault(address, mask); }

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

Ip4LinkInterface* Ip4InterfaceByAddress(const Ip4Link& link, Ip4Address address) {
  return FindConfigured(link, [=](const auto& interface) { return interface.Address == address; });
}

Ip4LinkInterface* Ip4InterfaceByNet(const Ip4Link& link, Ip4Address address) {
  return FindConfigured(link, [=](const auto& interface) { return interface.IsOnSubnet(address); });
}

Ip4LinkInterface* Ip4InterfaceByStation(const Ip4Link& link, Ip4Address address, Ip4Address mask) {
  return FindConfigured(link, [=](const auto& one) { return one.Address == address && one.SubnetMask == mask; });
}

void Ip4InterfaceMakeDefault(Ip4Link& link, const Ip4LinkInterface& interface) {
  // It is on the list already, so this can't fail.
  Ip4LinkInterface** listed = link.Interfaces.FindIf([&](const auto* one) { return one == &interface; });
  ASSERT(listed != nullptr);
  std::rotate(link.Interfaces.begin(), listed, listed + 1);
}

Ip4LinkInterface* Ip4InterfaceSelect(const Ip4Link& link, Ip4Address destination, Ip4Address source) {
  for (Ip4LinkInterface* fitting : {Ip4InterfaceByNet(link, destination), Ip4InterfaceByAddress(link, source)}) {
    if (fitting != nullptr && !fitting->Address.IsZero()) return fitting;
  }
  Ip4LinkInterface* chosen = nullptr;
  for (Ip4LinkInterface* interface : link.Interfaces) {
    if (interface->Configured && (chosen == nullptr || chosen->Address.IsZero())) chosen = interface;
  }
  return chosen;
}

}  // namespace netquad

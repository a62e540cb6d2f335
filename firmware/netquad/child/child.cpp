#include "netquad/child/child.h"

#include "netquad/child/children.h"
#include "netquad/child/tokens.h"
#include "netquad/ip/icmp.h"

namespace netquad {
namespace {

using Child = Ip4ChildInstance;

Result<void> DescribeChild(Child& child, EFI_IP4_MODE_DATA& mode) {
  const std::span<const EFI_IP4_ICMP_TYPE> icmp_types = Ip4IcmpSupportedList();
  mode = {.IsStarted = child.State == Ip4ChildState::kConfigured,
          .MaxPacketSize = child.Host.Ip().View().packet_size.max,
          .ConfigData = child.ConfigData,
          .GroupCount = static_cast<UINT32>(child.Groups.size()),
          .GroupTable = child.Groups.empty() ? nullptr : child.Groups.data(),
          .IcmpTypeCount = static_cast<UINT32>(icmp_types.size()),
          .IcmpTypeList = const_cast<EFI_IP4_ICMP_TYPE*>(icmp_types.data())};
  if (mode.IsStarted == 0) return {};

  mode.ConfigData.StationAddress = child.Interface->Address;
  mode.ConfigData.SubnetMask = child.Interface->SubnetMask;
  mode.IsConfigured = child.Interface->Configured;
  child.RouteExport = TRY(Ip4RouteTableExport(child.RouteTable));
  mode.RouteCount = static_cast<UINT32>(child.RouteExport.size());
  mode.RouteTable = child.RouteExport.data();
  return {};
}

Result<void> Ip4ChildGetModeData(Child& child, EFI_IP4_MODE_DATA* mode, EFI_MANAGED_NETWORK_CONFIG_DATA* mnp_config,
                                 EFI_SIMPLE_NETWORK_MODE* snp_mode) {
  if (mode != nullptr) TRY(DescribeChild(child, *mode));
  return child.Host.Link().DescribeMnp(mnp_config, snp_mode);
}

Result<Shared<Ip4LinkInterface>> InterfaceFor(Ip4ChildHost& host, const EFI_IP4_CONFIG_DATA& config) {
  if (config.UseDefaultAddress != 0) {
    // Whatever the policy: a child that asks for an address where there is none sets off DHCP.
    TRY(host.StartAutoConfig());
    return host.Ip().View().default_interface;
  }
  Ip4LinkOps link = host.Link();
  if (Shared<Ip4LinkInterface> shared = link.ShareInterface(config.StationAddress, config.SubnetMask)) return shared;
  // Configure tells of an address that the link can't take as a device's error.
  return link.NewInterface(config.StationAddress, config.SubnetMask, EFI_DEVICE_ERROR);
}

// With EFI_NO_MAPPING the child is configured all the same, and works once the default address is there.
Result<void> Ip4ChildBind(Child& child, const EFI_IP4_CONFIG_DATA& config) {
  Shared<Ip4LinkInterface> interface = TRY(InterfaceFor(child.Host, config));
  if (child.State != Ip4ChildState::kUnconfigured) return Error(EFI_ACCESS_DENIED);
  ProtocolUse arp_use = TRY(interface->OpenArp(child.Handle));
  if (config.UseDefaultAddress != 0) {
    child.RouteTable.Next = &child.Host.Ip().View().default_routes;
  } else {
    TRY(Ip4RouteAdd(child.RouteTable, config.StationAddress, config.SubnetMask, {}));
  }
  child.Interface = std::move(interface);
  child.ArpUse = std::move(arp_use);
  child.ConfigData = config;
  child.State = Ip4ChildState::kConfigured;
  return child.CheckUsable();
}

bool HaveSameAddress(const EFI_IP4_CONFIG_DATA& first, const EFI_IP4_CONFIG_DATA& second) {
  if (first.UseDefaultAddress != 0 || second.UseDefaultAddress != 0) {
    return first.UseDefaultAddress != 0 && second.UseDefaultAddress != 0;
  }
  return first.StationAddress == second.StationAddress && first.SubnetMask == second.SubnetMask;
}

Result<void> ApplyConfiguration(Child& child, const EFI_IP4_CONFIG_DATA& config) {
  if (config.UseDefaultAddress == 0 && !Ip4StationAddressOk(config.StationAddress, config.SubnetMask)) {
    return Error(EFI_INVALID_PARAMETER);
  }
  if (child.State != Ip4ChildState::kConfigured) return Ip4ChildBind(child, config);

  if (!HaveSameAddress(child.ConfigData, config)) return Error(EFI_ALREADY_STARTED);
  TRY(child.CheckUsable());
  TRY(Ip4ChildCancelTokens(child));
  child.ConfigData = config;
  return {};
}

Result<void> Ip4ChildConfigure(Child& child, const EFI_IP4_CONFIG_DATA* config) {
  const Result<void> result = config != nullptr ? ApplyConfiguration(child, *config) : Ip4ChildReset(child);
  child.Host.UpdatePromiscuous();
  return result;
}

Result<void> JoinGroup(Child& child, EFI_IPv4_ADDRESS group) {
  if (child.Groups.Contains(group)) return Error(EFI_ALREADY_STARTED);
  TRY(child.Groups.Append(group));
  if (child.Host.Ip().JoinGroup(group)) return {};
  child.Groups.EraseAll(group);
  return Error(EFI_DEVICE_ERROR);
}

Result<void> LeaveGroup(Child& child, EFI_IPv4_ADDRESS group) {
  if (child.Groups.EraseAll(group) == 0) return Error(EFI_NOT_FOUND);
  if (child.Host.Ip().LeaveGroup(group)) return {};
  TRY(child.Groups.Append(group));
  return Error(EFI_DEVICE_ERROR);
}

Result<void> LeaveAllGroups(Child& child) {
  while (!child.Groups.empty()) TRY(LeaveGroup(child, child.Groups.back()));
  child.Groups = {};
  return {};
}

Result<void> Ip4ChildGroups(Child& child, BOOLEAN join, const EFI_IPv4_ADDRESS* group) {
  if (group != nullptr ? !Ip4Address(*group).IsMulticast() : join != 0) return Error(EFI_INVALID_PARAMETER);
  TRY(child.CheckUsable());
  if (group == nullptr) return LeaveAllGroups(child);
  return join != 0 ? JoinGroup(child, *group) : LeaveGroup(child, *group);
}

Result<void> Ip4ChildRoutes(Child& child, BOOLEAN remove, const EFI_IPv4_ADDRESS* subnet, const EFI_IPv4_ADDRESS* mask,
                            const EFI_IPv4_ADDRESS* gateway) {
  if (subnet == nullptr || mask == nullptr || gateway == nullptr) return Error(EFI_INVALID_PARAMETER);
  TRY(child.CheckUsable());
  const bool is_reachable = Ip4Address(*gateway).IsZero() || child.Interface->IsNeighbour(*gateway);
  if (!is_reachable || NetMaskPrefixLength(*mask) == kInvalidPrefixLength) return Error(EFI_INVALID_PARAMETER);
  return (remove != 0 ? Ip4RouteDelete : Ip4RouteAdd)(child.RouteTable, *subnet, *mask, *gateway);
}

// At the caller's priority, so that its own notifications run meanwhile.
EFI_STATUS EFIAPI Ip4ChildPoll(EFI_IP4_PROTOCOL* self) {
  if (self == nullptr) return EFI_INVALID_PARAMETER;
  const Child& child = Child::From(*self);
  if (child.State == Ip4ChildState::kUnconfigured) return EFI_NOT_STARTED;
  return child.Host.Link().Poll();
}

constexpr EFI_IP4_PROTOCOL kProtocol = {.GetModeData = Member<Ip4ChildGetModeData>::Call,
                                        .Configure = Member<Ip4ChildConfigure>::Call,
                                        .Groups = Member<Ip4ChildGroups>::Call,
                                        .Routes = Member<Ip4ChildRoutes>::Call,
                                        .Transmit = Member<Ip4ChildTransmit>::Call,
                                        .Receive = Member<Ip4ChildReceive>::Call,
                                        .Cancel = Member<Ip4ChildCancel>::Call,
                                        .Poll = Ip4ChildPoll};

}  // namespace

Ip4ChildInstance& Ip4ChildInstance::From(const EFI_IP4_PROTOCOL& protocol) {
  Child& child = Served<EFI_IP4_PROTOCOL, Child>::OwnerOf(protocol);
  ASSERT(child.Signature == kSignature);
  return child;
}

Ip4ChildInstance::Ip4ChildInstance(Ip4ChildHost& host) : Ip4Proto{kProtocol, this}, Host(host) {}

Ip4ChildInstance::Entered Ip4ChildInstance::Enter() {
  ASSERT(Signature == kSignature);
  return {{}, Shared<Ip4ChildInstance>::Of(*this)};
}

Result<void> Ip4ChildInstance::CheckUsable() const {
  if (State != Ip4ChildState::kConfigured) return Error(EFI_NOT_STARTED);
  if (!Interface->Configured) return Error(EFI_NO_MAPPING);
  return {};
}

Result<void> Ip4ChildReset(Child& child) {
  // First, so that a user who hears of a cancelled token can't hand in the next.
  if (child.State == Ip4ChildState::kConfigured) child.State = Ip4ChildState::kUnconfigured;
  // The groups are still left through it.
  const Shared<Ip4LinkInterface> interface = std::move(child.Interface);
  child.ArpUse.Close();
  child.RouteTable = {};
  child.RouteExport = {};
  child.DropReceived();

  const Result<void> cancelled = Ip4ChildCancelTokens(child);
  if (cancelled) {
    NetMapRelease(child.RxTokens);
    NetMapRelease(child.TxTokens);
  }
  TRY(LeaveAllGroups(child));
  return cancelled;
}

}  // namespace netquad

/*
 * Carries out the configuration protocol. A set runs the setter that kSetters has for the data
 * type; it checks the value, applies it through config.Host and keeps it only once that has
 * worked. Ip4Cfg2SetData then signals the item's events and writes all items to the variable.
 * Ip4Cfg2Replay runs stored settings through the same setters in order of type, so the policy is
 * in force before the items that depend on it. A new default interface goes through
 * ReplaceDefaults, which keeps config.State in step.
 */
#include "netquad/config/config2.h"

#include <algorithm>

#include "lib/base/memory.h"
#include "netquad/config/dhcp.h"

namespace netquad {
namespace {

using DataType = EFI_IP4_CONFIG2_DATA_TYPE;

// The items that a change to the DHCP policy empties.
constexpr DataType kListItems[] = {Ip4Config2DataTypeManualAddress, Ip4Config2DataTypeGateway,
                                   Ip4Config2DataTypeDnsServer};

// Every instance of the image that has its number, by that number.
constinit Vector<const Ip4Config2Data*> gConfig2Instances;

// A view, not a copy, so it lasts only as long as the bytes. A remainder is dropped: 7 bytes give
// one address, which is why the setters check the size first.
AddressList AddressesIn(ByteSpan bytes) {
  return {reinterpret_cast<const EFI_IPv4_ADDRESS*>(bytes.data()), bytes.size() / sizeof(EFI_IPv4_ADDRESS)};
}

bool Contains(AddressList list, EFI_IPv4_ADDRESS address) { return std::ranges::find(list, address) != list.end(); }

// An empty list is refused too, so a set can't clear an item; Ip4Cfg2ClearGateways goes around
// this check.
Result<void> CheckListSize(ByteSpan value, size_t element_size) {
  if (value.empty() || value.size() % element_size != 0) return Error(EFI_BAD_BUFFER_SIZE);
  return {};
}

// Each must be one that a host can have, and none may come twice.
Result<void> CheckHosts(AddressList hosts) {
  for (; !hosts.empty(); hosts = hosts.subspan(1)) {
    if (!NetIp4IsUsableUnicast(hosts[0]) || Contains(hosts.subspan(1), hosts[0])) return Error(EFI_INVALID_PARAMETER);
  }
  return {};
}

Result<void> CheckStatic(const Ip4Config2Data& config) {
  if (config.Policy != Ip4Config2PolicyStatic) return Error(EFI_WRITE_PROTECTED);
  return {};
}

// The policy lives in a field of its own, and its DataItem serves only for the events. The span
// points into config and is stale once the item is replaced.
ByteSpan ValueOf(const Ip4Config2Data& config, UINT32 type) {
  return type == Ip4Config2DataTypePolicy ? BytesOf(config.Policy) : config.DataItem[type].Data.Span();
}

void Announce(const Ip4Config2DataItem& item) {
  for (EFI_EVENT event : item.EventMap) gBS->SignalEvent(event);
}

// Writes all items each time, not just the changed one. The entry for the interface info is empty,
// since no setter fills it.
Result<void> Store(Ip4Config2Data& config) {
  ByteSpan values[Ip4Config2DataTypeMaximum];
  for (UINT32 type = 0; type < Ip4Config2DataTypeMaximum; ++type) values[type] = ValueOf(config, type);
  const Result<void> written = Ip4Cfg2WriteVariable(config.MacText, values);
  config.IsUnsaved = !written;
  return written;
}

Result<void> ReplaceGateways(Ip4Config2Data& config, ByteSpan addresses) {
  // Copied before the routes change, so that want of memory leaves both untouched. The old list
  // must stay in the item until the routes are replaced, because it tells the callee which
  // gateways to take out.
  Bytes copy = TRY(Bytes::Copy(addresses));
  TRY(config.Host.Ip().ReplaceDefaultGateways(config.Gateways(), AddressesIn(copy)));
  config.DataItem[Ip4Config2DataTypeGateway].Data = std::move(copy);
  return {};
}

// The service's, with the state that the new interface puts the service in.
Result<void> ReplaceDefaults(Ip4Config2Data& config, Shared<Ip4LinkInterface> interface, Ip4RtTable routes) {
  // Read first, because the interface is moved away in the next step.
  const bool is_configured = interface->Configured;
  TRY(config.Host.ReplaceDefaults(std::move(interface), std::move(routes)));
  config.State.DefaultReplaced(is_configured);
  return {};
}

Result<Ip4Change> Ip4Cfg2SetPolicy(Ip4Config2Data& config, ByteSpan value) {
  if (value.size() != sizeof(config.Policy)) return Error(EFI_BAD_BUFFER_SIZE);
  const auto policy = TRY(ReadAt<EFI_IP4_CONFIG2_POLICY>(value));
  if (policy >= Ip4Config2PolicyMax) return Error(EFI_INVALID_PARAMETER);
  const bool is_new = policy != config.Policy;
  // Setting DHCP again is a retry until an exchange has succeeded: it drops the defaults, which
  // puts the state back to kUnstarted, from where an exchange can begin.
  if (!is_new && (policy == Ip4Config2PolicyStatic || config.DhcpSuccess)) return Ip4Change::kNone;

  // The step that can fail comes before the policy is touched, so a failed set leaves the old
  // policy.
  TRY(Ip4Cfg2DropDefaults(config));
  config.Host.Ip().DropFragments();
  config.Policy = policy;
  if (policy == Ip4Config2PolicyStatic) {
    Ignore(Ip4Cfg2DhcpDestroy(config));
    return Ip4Change::kMade;
  }
  // A retry under the same policy keeps the lists. Otherwise each is signalled here, since
  // Ip4Cfg2SetData announces only the policy item.
  if (is_new) {
    for (const DataType type : kListItems) {
      config.DataItem[type].Data = {};
      Announce(config.DataItem[type]);
    }
  }
  // The policy holds even if no exchange can begin now.
  Ignore(Ip4Cfg2StartAutoConfig(config));
  return Ip4Change::kMade;
}

// All are kept, and the first is applied.
Result<Ip4Change> Ip4Cfg2SetManualAddress(Ip4Config2Data& config, ByteSpan value) {
  TRY(CheckListSize(value, sizeof(EFI_IP4_CONFIG2_MANUAL_ADDRESS)));
  TRY(CheckStatic(config));
  // Copied before the address is applied, as nothing may fail between applying and keeping it.
  Bytes copy = TRY(Bytes::Copy(value));
  const auto first = TRY(ReadAt<EFI_IP4_CONFIG2_MANUAL_ADDRESS>(copy));
  // As a user's set is refused, so is a stored one: half of it would leave a route and no address to send from.
  if (!NetIp4IsAssignable(first.Address, first.SubnetMask) || !NetIp4IsUsableUnicast(first.Address, first.SubnetMask)) {
    return Error(EFI_INVALID_PARAMETER);
  }
  TRY(Ip4Cfg2SetDefaultAddress(config, first.Address, first.SubnetMask));
  config.DataItem[Ip4Config2DataTypeManualAddress].Data = std::move(copy);
  // The lease of an exchange that a child has set off would replace the address.
  Ignore(Ip4Cfg2DhcpDestroy(config));
  return Ip4Change::kMade;
}

// Unlike the DNS servers, an equal list is not recognised: it replaces the routes and is written
// again.
Result<Ip4Change> Ip4Cfg2SetGateway(Ip4Config2Data& config, ByteSpan value) {
  TRY(CheckListSize(value, sizeof(EFI_IPv4_ADDRESS)));
  TRY(CheckStatic(config));
  TRY(CheckHosts(AddressesIn(value)));
  TRY(ReplaceGateways(config, value));
  return Ip4Change::kMade;
}

// The policy check is made here and not in the worker, which thus also serves a caller under the
// DHCP policy.
Result<Ip4Change> Ip4Cfg2SetDnsServer(Ip4Config2Data& config, ByteSpan value) {
  TRY(CheckStatic(config));
  return Ip4Cfg2SetDnsWorker(config, value);
}

Result<Ip4Change> SetNothing(Ip4Config2Data& /*config*/, ByteSpan /*value*/) { return Error(EFI_WRITE_PROTECTED); }

// By data type. One that fails leaves its item as it was.
constexpr Result<Ip4Change> (*kSetters[Ip4Config2DataTypeMaximum])(Ip4Config2Data&, ByteSpan) = {
    SetNothing, Ip4Cfg2SetPolicy, Ip4Cfg2SetManualAddress, Ip4Cfg2SetGateway, Ip4Cfg2SetDnsServer};

// The routes follow the record in the caller's buffer.
Result<void> Ip4Cfg2GetInterfaceInfo(const Ip4Config2Data& config, UINTN& size, void* buffer) {
  const Ip4IpRecord& ip = config.Host.Ip().View();
  const EFI_SIMPLE_NETWORK_MODE& mode = config.Host.Link().View().SnpMode;
  const size_t route_count = ip.default_routes.RouteArea.size();
  const size_t needed = sizeof(EFI_IP4_CONFIG2_INTERFACE_INFO) + route_count * sizeof(EFI_IP4_ROUTE_TABLE);
  // The record alone makes needed more than zero, so a probe with size 0 and a null buffer ends
  // here, before the buffer is used. On success the size stays as the caller gave it.
  if (size < needed) {
    size = needed;
    return Error(EFI_BUFFER_TOO_SMALL);
  }
  const Vector<EFI_IP4_ROUTE_TABLE> routes = TRY(Ip4RouteTableExport(ip.default_routes));
  // The number is one character, whatever it comes to: the eleventh interface is "eth:".
  EFI_IP4_CONFIG2_INTERFACE_INFO info{
      .Name = {u'e', u't', u'h', static_cast<CHAR16>(u'0' + config.IfIndex)},
      .IfType = mode.IfType,
      .HwAddressSize = mode.HwAddressSize,
      .StationAddress = ip.default_interface->Address,
      .SubnetMask = ip.default_interface->SubnetMask,
      .RouteTableSize = static_cast<UINT32>(route_count),
      .RouteTable = reinterpret_cast<EFI_IP4_ROUTE_TABLE*>(static_cast<UINT8*>(buffer) + sizeof(info))};
  // The routes go right behind the record, and RouteTable points at them there, so the pointer
  // holds only while the caller leaves the buffer where it is.
  MemCopy(&info.HwAddress, &mode.CurrentAddress, mode.HwAddressSize);
  MemCopy(buffer, &info, sizeof(info));
  MemCopy(info.RouteTable, routes.data(), needed - sizeof(info));
  return {};
}

// A value that can't be stored is in force all the same, until the next reset.
EFI_STATUS Ip4Cfg2SetData(Ip4Config2Data& config, DataType type, UINTN size, const void* data) {
  if (data == nullptr) return EFI_INVALID_PARAMETER;
  if (type >= Ip4Config2DataTypeMaximum) return EFI_UNSUPPORTED;
  const Result<Ip4Change> change = kSetters[type](config, BytesAt(data, size));
  if (!change) return change.Status();
  // Signalled before the write, and for an unchanged value too, so listeners hear of a value that
  // is in force even if storing it fails.
  Announce(config.DataItem[type]);
  return *change == Ip4Change::kMade || config.IsUnsaved ? Store(config).Status() : EFI_SUCCESS;
}

EFI_STATUS Ip4Cfg2GetData(Ip4Config2Data& config, DataType type, UINTN* size, void* data) {
  if (size == nullptr || (*size != 0 && data == nullptr)) return EFI_INVALID_PARAMETER;
  if (type >= Ip4Config2DataTypeMaximum) return EFI_NOT_FOUND;
  if (type == Ip4Config2DataTypeInterfaceInfo) return Ip4Cfg2GetInterfaceInfo(config, *size, data).Status();
  const ByteSpan value = ValueOf(config, type);
  if (value.empty()) return EFI_NOT_FOUND;
  // The caller's size becomes the value's size either way, and the old one is compared: 4 for an
  // 8-byte value turns into 8 and fails, and the data stays untouched.
  if (std::exchange(*size, value.size()) < value.size()) return EFI_BUFFER_TOO_SMALL;
  MemCopy(data, value.data(), value.size());
  return EFI_SUCCESS;
}

EFI_STATUS Ip4Cfg2RegisterDataNotify(Ip4Config2Data& config, DataType type, EFI_EVENT event) {
  if (event == nullptr) return EFI_INVALID_PARAMETER;
  if (type >= Ip4Config2DataTypeMaximum) return EFI_UNSUPPORTED;
  Vector<EFI_EVENT>& events = config.DataItem[type].EventMap;
  // An event can be on the lists of several items, but only once on each.
  return events.Contains(event) ? EFI_ACCESS_DENIED : events.Append(event).Status();
}

EFI_STATUS Ip4Cfg2UnregisterDataNotify(Ip4Config2Data& config, DataType type, EFI_EVENT event) {
  if (event == nullptr) return EFI_INVALID_PARAMETER;
  if (type >= Ip4Config2DataTypeMaximum) return EFI_NOT_FOUND;
  return config.DataItem[type].EventMap.EraseAll(event) != 0 ? EFI_SUCCESS : EFI_NOT_FOUND;
}

}  // namespace

Ip4Config2Data::Ip4Config2Data(Ip4ConfigHost& host)
    : Protocol{{Member<Ip4Cfg2SetData>::Call, Member<Ip4Cfg2GetData>::Call, Member<Ip4Cfg2RegisterDataNotify>::Call,
                Member<Ip4Cfg2UnregisterDataNotify>::Call},
               this},
      Host(host),
      FormInfo(*this) {}

DriverCall Ip4Config2Data::Enter() const {
  ASSERT(Signature == kSignature);
  return {};
}

Ip4Config2Data::~Ip4Config2Data() {
  // Erases nothing if the record never took a number.
  gConfig2Instances.EraseAll(this);
  // An image that has no interface holds nothing.
  if (gConfig2Instances.empty()) gConfig2Instances = {};
}

// The list is sorted by number, so the walk stops at the first gap: with 0, 1 and 3 taken, IfIndex
// and position both reach 2, and the record goes in before 3. IfIndex must be 0 at the start.
Result<void> Ip4Config2Data::TakeIfIndex() {
  size_t position = 0;
  for (; position < gConfig2Instances.size() && gConfig2Instances[position]->IfIndex == IfIndex; ++position) {
    ++IfIndex;
  }
  return gConfig2Instances.Insert(position, this);
}

// Views into the items, which setting the item again makes invalid.
AddressList Ip4Config2Data::Gateways() const { return AddressesIn(DataItem[Ip4Config2DataTypeGateway].Data); }
AddressList Ip4Config2Data::DnsServers() const { return AddressesIn(DataItem[Ip4Config2DataTypeDnsServer].Data); }

Result<Ip4Settings> Ip4Cfg2LoadSettings(Ip4Config2Data& config) {
  Result<Ip4Settings> stored = Ip4Cfg2ReadVariable(config.MacText);
  // Only a missing variable is replaced by a new one; another error goes back to the caller.
  if (stored.Status() != EFI_NOT_FOUND) return stored;
  TRY(Store(config));
  return Ip4Settings{};
}

Result<void> Ip4Cfg2Replay(Ip4Config2Data& config, const Ip4Settings& settings) {
  // Type 0 is refused by SetNothing. If the stored policy is DHCP, the lists after it are refused
  // as write-protected.
  for (UINT32 type = 0; type < Ip4Config2DataTypeMaximum; ++type) {
    // An item that is not stored is refused for its size. One that is refused, or can't be applied now, leaves the
    // interface to start without it, so that it can be set again.
    const Result<Ip4Change> applied = kSetters[type](config, settings.values[type]);
    if (applied.Status() == EFI_OUT_OF_RESOURCES) return Error(EFI_OUT_OF_RESOURCES);
  }
  return {};
}

Result<void> Ip4Cfg2SetDefaultAddress(Ip4Config2Data& config, Ip4Address address, Ip4Address mask) {
  const Ip4LinkInterface& current = *config.Host.Ip().View().default_interface;
  // The same address keeps the interface and its routes, so children are not disturbed; only the
  // state moves on.
  if (current.Address == address && current.SubnetMask == mask) {
    config.State.AddressConfirmed();
    return {};
  }
  Shared<Ip4LinkInterface> interface = TRY(config.Host.Link().NewInterface(address, mask));
  // The table is completed before anything is replaced, so a failure in between leaves the old
  // defaults. The subnet's own route has no gateway; the others come from the gateway item.
  Ip4RtTable routes;
  TRY(Ip4RouteAdd(routes, address, mask, {}));
  TRY(Ip4RouteAddGateways(routes, config.Gateways()));
  return ReplaceDefaults(config, std::move(interface), std::move(routes));
}

// The gateway item is kept, so its routes return with the next address.
Result<void> Ip4Cfg2DropDefaults(Ip4Config2Data& config) {
  return ReplaceDefaults(config, TRY(config.Host.Link().NewInterface()), {});
}

Result<Ip4Change> Ip4Cfg2SetDnsWorker(Ip4Config2Data& config, ByteSpan addresses) {
  TRY(CheckListSize(addresses, sizeof(EFI_IPv4_ADDRESS)));
  TRY(CheckHosts(AddressesIn(addresses)));
  if (std::ranges::is_permutation(AddressesIn(addresses), config.DnsServers())) return Ip4Change::kNone;
  config.DataItem[Ip4Config2DataTypeDnsServer].Data = TRY(Bytes::Copy(addresses));
  return Ip4Change::kMade;
}

Result<void> Ip4Cfg2ClearGateways(Ip4Config2Data& config) {
  // The protocol's members get theirs from Enter; this function is called without it.
  const DriverCall call;
  if (config.Gateways().empty()) return {};
  TRY(ReplaceGateways(config, {}));
  Announce(config.DataItem[Ip4Config2DataTypeGateway]);
  return Store(config);
}

}  // namespace netquad

// ifconfig: shows and sets the IPv4 configuration of the network interfaces.

#include <algorithm>

#include "lib/base/scope.h"
#include "lib/net/address.h"
#include "lib/net/interface.h"
#include "lib/services/event.h"
#include "lib/services/protocol.h"
#include "lib/shell/command.h"
#include "lib/shell/numbers.h"
#include "shell/commands/network/config_item.h"
#include "shell/commands/network/messages.h"
#include "uefi/ip4_config2.h"

namespace shell::network1 {
namespace {

constexpr SHELL_OPTION_ROW kOptions[] = {
    {u"-l", OptionValue}, {u"-r", OptionValue}, {u"-c", OptionValue}, {u"-s", OptionMaxValue}};

constexpr Interval kAddressWait = Seconds(5);

struct IfconfigInterface {
  const EFI_IP4_CONFIG2_INTERFACE_INFO& Info() const {
    return *reinterpret_cast<const EFI_IP4_CONFIG2_INTERFACE_INFO*>(info.data());
  }
  TextView Name() const {
    const auto& name = Info().Name;
    return {name, std::ranges::find(name, u'\0')};
  }
  Result<void> Set(EFI_IP4_CONFIG2_DATA_TYPE item, const auto& value) const {
    return config->SetData(config, item, BytesOf(value).size(), BytesOf(value).data());
  }
  Result<void> SetPolicy(EFI_IP4_CONFIG2_POLICY wanted) const { return Set(Ip4Config2DataTypePolicy, wanted); }

  EFI_HANDLE nic;
  EFI_IP4_CONFIG2_PROTOCOL* config;
  Bytes info;
  EFI_IP4_CONFIG2_POLICY policy;
  Bytes dns;
};

using Interfaces = Vector<IfconfigInterface>;

Result<Interfaces> IfconfigCollect(std::optional<TextView> name) {
  const Vector<EFI_HANDLE> handles = TRY(HandlesWith(EFI_IP4_SERVICE_BINDING_PROTOCOL_GUID));
  if (handles.empty()) return Error(EFI_NOT_FOUND);
  Interfaces interfaces;
  for (EFI_HANDLE nic : handles) {
    auto* config = TRY(HandleProtocol<EFI_IP4_CONFIG2_PROTOCOL>(nic));
    IfconfigInterface interface = {.nic = nic, .config = config};
    interface.info = TRY(ReadConfigItem(*config, Ip4Config2DataTypeInterfaceInfo, sizeof(interface.Info())));
    if (name && *name != interface.Name()) continue;
    Result<Bytes> dns = ReadConfigItem(*config, Ip4Config2DataTypeDnsServer, 0);
    if (dns.Status() != EFI_NOT_FOUND) interface.dns = TRY(dns);
    UINTN size = sizeof(interface.policy);
    TRY(config->GetData(config, Ip4Config2DataTypePolicy, &size, &interface.policy));
    TRY(interfaces.Append(std::move(interface)));
    if (name) break;
  }
  return interfaces;
}

Result<Interfaces> Collect(std::optional<TextView> name) {
  Result<Interfaces> interfaces = IfconfigCollect(name);
  if (interfaces || interfaces.Status() == EFI_OUT_OF_RESOURCES) return interfaces;
  return Error(EFI_NOT_FOUND);
}

void PrintAddress(Invocation& call, EFI_STRING_ID id, const EFI_IPv4_ADDRESS& address, const auto&... label) {
  call.Print(id, label..., address.Addr[0], address.Addr[1], address.Addr[2], address.Addr[3]);
}

void IfconfigPrintMac(Invocation& call, const EFI_IP4_CONFIG2_INTERFACE_INFO& info) {
  call.Print(msg::kMacLabel);
  for (size_t i = 0; i < std::min<size_t>(info.HwAddressSize, sizeof(info.HwAddress)); ++i) {
    if (i != 0) call.Print(msg::kColon);
    call.Print(msg::kMacByte, info.HwAddress.Addr[i]);
  }
  call.Print(msg::kNewLine);
}

void PrintAddressesAndRoutes(Invocation& call, const EFI_IP4_CONFIG2_INTERFACE_INFO& info) {
  const std::span routes(info.RouteTable, info.RouteTableSize);
  EFI_IPv4_ADDRESS gateway{};
  for (const EFI_IP4_ROUTE_TABLE& route : routes) {
    if (Ip4Address(route.SubnetAddress).IsZero() && Ip4Address(route.SubnetMask).IsZero())
      gateway = route.GatewayAddress;
  }
  const auto print_line = [&call](EFI_STRING_ID label, const EFI_IPv4_ADDRESS& address) {
    call.Print(label);
    PrintAddress(call, msg::kAddress, address);
  };
  print_line(msg::kAddressLabel, info.StationAddress);
  print_line(msg::kMaskLabel, info.SubnetMask);
  print_line(msg::kGatewayLabel, gateway);
  call.Print(msg::kRoutes, routes.size());
  for (size_t i = 0; i < routes.size(); ++i) {
    call.Print(msg::kRouteEntry, i);
    PrintAddress(call, msg::kRouteAddress, routes[i].SubnetAddress, u"Subnet ");
    PrintAddress(call, msg::kRouteAddress, routes[i].SubnetMask, u"Netmask");
    PrintAddress(call, msg::kRouteAddress, routes[i].GatewayAddress, u"Gateway");
  }
}

Result<void> IfconfigShow(Invocation& call, std::optional<TextView> name) {
  const Interfaces interfaces = TRY(Collect(name));
  if (interfaces.empty()) call.Print(msg::kInvalidInterface);
  for (const IfconfigInterface& interface : interfaces) {
    call.Print(msg::kRule);
    call.Print(msg::kName, interface.Name());
    call.Print(msg::kMedia,
               NetDetectMediaPresent(interface.nic).ValueOr(true) ? u"Media present" : u"Media disconnected");
    call.Print(interface.policy == Ip4Config2PolicyDhcp ? msg::kPolicyDhcp : msg::kPolicyStatic);
    IfconfigPrintMac(call, interface.Info());
    PrintAddressesAndRoutes(call, interface.Info());
    call.Print(msg::kDnsLabel);
    for (ByteReader servers(interface.dns.Span()); const auto server = servers.Read<EFI_IPv4_ADDRESS>();) {
      PrintAddress(call, msg::kDnsAddress, *server);
      call.Print(msg::kNewLine);
    }
  }
  call.Print(msg::kRule);
  return {};
}

Result<void> DeniedUnless(Invocation& call, Result<void> step) {
  return step ? step : call.Fail(SHELL_ACCESS_DENIED, msg::kAccessDenied);
}

Result<void> IfconfigRenew(Invocation& call, std::optional<TextView> name) {
  const Interfaces interfaces = TRY(Collect(name));
  if (interfaces.empty()) return call.FailPlain(SHELL_INVALID_PARAMETER, msg::kInvalidInterface);
  for (const IfconfigInterface& interface : interfaces) {
    // Only a change of policy makes the driver give up a lease.
    if (name) TRY(DeniedUnless(call, interface.SetPolicy(Ip4Config2PolicyStatic)));
    TRY(DeniedUnless(call, interface.SetPolicy(Ip4Config2PolicyDhcp)));
  }
  return {};
}

// The words of -s. Two blanks in a row have an empty word between them.
class Words {
 public:
  explicit Words(TextView text) : rest_(text) {}

  bool AtEnd() const { return !rest_; }
  // Empty at the end.
  TextView Take() {
    const TextView text = rest_.value_or(u"");
    const size_t blank = text.find(u' ');
    if (blank == TextView::npos) return rest_.reset(), text;
    rest_ = TextView(text.begin() + blank + 1, text.end());
    return {text.data(), blank};
  }

 private:
  std::optional<TextView> rest_;
};

Result<EFI_IPv4_ADDRESS> TakeAddress(Invocation& call, Words& words) {
  if (words.AtEnd()) return call.FailPlain(SHELL_INVALID_PARAMETER, msg::kLackOption);
  const TextView word = words.Take();
  if (const Result<Ip4Address> address = Ip4FromText(word)) return address->Wire();
  return call.FailPlain(SHELL_INVALID_PARAMETER, msg::kInvalidAddress, word);
}

Result<void> SetManualAddress(const IfconfigInterface& interface, const EFI_IP4_CONFIG2_MANUAL_ADDRESS& manual) {
  EFI_IP4_CONFIG2_PROTOCOL* config = interface.config;
  const Event applied = TRY(Event::Create());
  TRY(config->RegisterDataNotify(config, Ip4Config2DataTypeManualAddress, applied.Get()));
  const ScopeGuard unregister(
      [&] { config->UnregisterDataNotify(config, Ip4Config2DataTypeManualAddress, applied.Get()); });
  const Result<void> set = interface.Set(Ip4Config2DataTypeManualAddress, manual);
  if (set.Status() != EFI_NOT_READY) return set;
  const Event timeout = TRY(Event::Timeout(kAddressWait));
  return TRY(WaitForAny({applied.Get(), timeout.Get()})) == 0 ? Result<void>() : set;
}

Result<void> ApplyStatic(Invocation& call, const IfconfigInterface& interface, Words& words) {
  const EFI_IPv4_ADDRESS address = TRY(TakeAddress(call, words));
  const EFI_IPv4_ADDRESS mask = TRY(TakeAddress(call, words));
  const EFI_IPv4_ADDRESS gateway = TRY(TakeAddress(call, words));
  const auto fail = [&call] { return call.FailPlain(SHELL_ACCESS_DENIED, msg::kSetAddressFailed); };

  // The change of policy ends a lease, so it is not made for an address that the driver must refuse.
  if (NetMaskPrefixLength(mask) == kInvalidPrefixLength || !NetIp4IsUsableUnicast(address, mask)) return fail();
  TRY(DeniedUnless(call, interface.SetPolicy(Ip4Config2PolicyStatic)));
  if (!SetManualAddress(interface, {address, mask})) {
    Ignore(interface.SetPolicy(interface.policy));
    return fail();
  }
  if (!interface.Set(Ip4Config2DataTypeGateway, gateway)) return fail();
  return {};
}

Result<void> ApplyDhcp(Invocation& call, const IfconfigInterface& interface, Words& /*words*/) {
  return DeniedUnless(call, interface.SetPolicy(Ip4Config2PolicyDhcp));
}

// Every word that is left names a server; without one the list is set empty.
Result<void> ApplyDns(Invocation& call, const IfconfigInterface& interface, Words& words) {
  Vector<EFI_IPv4_ADDRESS> servers;
  while (!words.AtEnd()) TRY(servers.Append(TRY(TakeAddress(call, words))));
  EFI_IPv4_ADDRESS none{};
  EFI_IP4_CONFIG2_PROTOCOL* config = interface.config;
  return DeniedUnless(call, config->SetData(config, Ip4Config2DataTypeDnsServer, servers.size() * sizeof(none),
                                            servers.empty() ? &none : servers.data()));
}

struct Keyword {
  TextView word;
  UINT32 flag;
  UINT32 conflict_mask;
  Result<void> (*apply)(Invocation& call, const IfconfigInterface& interface, Words& words);
};

constexpr Keyword kIfconfigKeywords[] = {
    {u"static", 1, 1, ApplyStatic}, {u"dhcp", 2, 1, ApplyDhcp}, {u"dns", 8, 4, ApplyDns}};

Result<void> IfconfigApply(Invocation& call, const IfconfigInterface& interface, Words& words) {
  constexpr TextView kPermanent = u"PERMANENT";
  UINT32 flags = 0;
  UINT32 masks = 0;
  while (!words.AtEnd()) {
    const TextView word = words.Take();
    const Keyword* keyword = std::ranges::find(kIfconfigKeywords, word, &Keyword::word);
    if (std::ranges::equal(word, kPermanent, {}, ShellLibCharToUpper)) {
      call.Print(msg::kUnsupported, kPermanent);
      break;
    }
    if (keyword == std::end(kIfconfigKeywords)) {
      call.Print(msg::kUnknownWord, word);
    } else if ((flags & keyword->flag) != 0) {
      call.Print(msg::kDuplicateWord, word);
    } else if ((masks & keyword->conflict_mask) != 0) {
      call.Print(msg::kConflictingWord, word);
    } else {
      flags |= keyword->flag;
      masks |= keyword->conflict_mask;
      TRY(keyword->apply(call, interface, words));
    }
  }
  return {};
}

Result<void> IfconfigSet(Invocation& call, std::optional<TextView> text) {
  if (!text) return call.FailPlain(SHELL_INVALID_PARAMETER, msg::kLackInterface);
  Words words(*text);
  const TextView name = words.Take();
  if (words.AtEnd()) return call.FailPlain(SHELL_INVALID_PARAMETER, msg::kLackOption);
  const Interfaces interfaces = TRY(Collect(name));
  if (interfaces.empty()) return call.FailPlain(SHELL_INVALID_PARAMETER, msg::kInvalidInterface);
  return IfconfigApply(call, interfaces.front(), words);
}

Result<void> IfconfigCommandMain(Invocation& call) {
  if (call.Has(u"-c")) return call.FailPlain(SHELL_INVALID_PARAMETER, msg::kUnsupported, u"-c");
  const int operations = int{call.Has(u"-l")} + int{call.Has(u"-r")} + int{call.Has(u"-s")};
  if (operations == 0) return call.FailPlain(SHELL_INVALID_PARAMETER, msg::kLackFlags);
  if (operations > 1) return call.Fail(SHELL_INVALID_PARAMETER, msg::kParametersConflict);
  if (call.Has(u"-l")) return IfconfigShow(call, call.Value(u"-l"));
  if (call.Has(u"-r")) return IfconfigRenew(call, call.Value(u"-r"));
  return IfconfigSet(call, call.Value(u"-s"));
}

}  // namespace

extern constexpr Command kIfconfig = {
    .name = u"ifconfig", .run = IfconfigCommandMain, .help = msg::kIfconfigHelp, .options = kOptions};

}  // namespace shell::network1

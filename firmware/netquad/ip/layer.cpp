#include "netquad/ip/layer.h"

#include <utility>

namespace netquad {

void Ip4ForgetNextHops(Ip4IpLayer ip) {
  Ip4RtCacheClean(ip.own.default_routes);
  ip.sink.ForgetNextHops();
}

void Ip4ReplaceDefaults(Ip4IpLayer ip, Shared<Ip4LinkInterface> interface, Ip4RtTable routes) {
  ip.link.MakeDefault(*interface);
  const Shared<Ip4LinkInterface> old = std::exchange(ip.own.default_interface, std::move(interface));
  ip.own.default_routes = std::move(routes);
  Ip4ForgetNextHops(ip);
}

Result<void> Ip4AddDefaultGateway(Ip4IpLayer ip, Ip4Address gateway) {
  TRY(Ip4RouteAdd(ip.own.default_routes, {}, {}, gateway));
  Ip4ForgetNextHops(ip);
  return {};
}

Result<void> Ip4ReplaceDefaultGateways(Ip4IpLayer ip, AddressList old, AddressList gateways) {
  Ip4RtTable& routes = ip.own.default_routes;
  // With room for the new routes first, adding them can't fail.
  TRY(routes.RouteArea.Reserve(routes.RouteArea.size() + gateways.size()));
  for (const EFI_IPv4_ADDRESS gateway : old) Ignore(Ip4RouteDelete(routes, {}, {}, gateway));
  Ip4ForgetNextHops(ip);
  return Ip4RouteAddGateways(routes, gateways);
}

void Ip4DropFragments(Ip4IpLayer ip) { Ip4ReassemblyTableClean(ip.own.reassembly); }

}  // namespace netquad

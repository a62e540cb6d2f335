#include "netquad/ip/route.h"

#include <algorithm>

namespace netquad {
namespace {

bool IsMoreSpecific(const Ip4RtEntry& route, const Ip4RtEntry& other) {
  return route.Netmask.Value() > other.Netmask.Value();
}

// Offers the routes of both tables in the order in which they are tried, and gives the first that is taken, or null.
const Ip4RtEntry* FindRoute(const Ip4RtTable& table, auto&& takes) {
  std::span<const Ip4RtEntry> own = table.RouteArea;
  std::span<const Ip4RtEntry> next;
  if (table.Next != nullptr) next = table.Next->RouteArea;
  while (!own.empty() || !next.empty()) {
    auto& routes = own.empty() || (!next.empty() && IsMoreSpecific(next[0], own[0])) ? next : own;
    if (takes(routes[0])) return routes.data();
    routes = routes.subspan(1);
  }
  return nullptr;
}

const Ip4RtEntry* Ip4RtEntryFind(const Ip4RtTable& table, Ip4Address destination) {
  return FindRoute(table, [=](const Ip4RtEntry& route) { return destination.InSubnet(route.Dest, route.Netmask); });
}

Vector<Ip4RtCacheEntry>& BucketOf(Ip4RtTable& table, Ip4Address destination, Ip4Address source) {
  return table.Cache[(destination.Value() ^ source.Value()) % kRouteCacheBuckets];
}

void Ip4RtCachePurge(Ip4RtTable& table, const Ip4RtEntry& route) {
  for (auto& bucket : table.Cache) bucket.EraseIf([&](const Ip4RtCacheEntry& entry) { return entry.Tag == route; });
}

}  // namespace

Result<void> Ip4RouteAdd(Ip4RtTable& table, Ip4Address destination, Ip4Address mask, Ip4Address next_hop) {
  const Ip4RtEntry route{.Dest = destination & mask, .Netmask = mask, .NextHop = next_hop};
  if (table.RouteArea.Contains(route)) return Error(EFI_ACCESS_DENIED);
  const Ip4RtEntry* place = std::ranges::lower_bound(table.RouteArea, route, IsMoreSpecific);
  return table.RouteArea.Insert(static_cast<size_t>(place - table.RouteArea.begin()), route);
}

Result<void> Ip4RouteAddGateways(Ip4RtTable& table, AddressList gateways) {
  for (const EFI_IPv4_ADDRESS gateway : gateways) {
    const Result<void> added = Ip4RouteAdd(table, {}, {}, gateway);
    if (added.Status() == EFI_OUT_OF_RESOURCES) return added;
  }
  return {};
}

Result<void> Ip4RouteDelete(Ip4RtTable& table, Ip4Address destination, Ip4Address mask, Ip4Address next_hop) {
  const Ip4RtEntry route{.Dest = destination & mask, .Netmask = mask, .NextHop = next_hop};
  if (table.RouteArea.EraseAll(route) == 0) return Error(EFI_NOT_FOUND);
  Ip4RtCachePurge(table, route);
  return {};
}

std::optional<Ip4Address> Ip4RouteLookup(Ip4RtTable& table, Ip4Address destination, Ip4Address source) {
  Vector<Ip4RtCacheEntry>& bucket = BucketOf(table, destination, source);
  if (Ip4RtCacheEntry* cached = Ip4RtCacheFind(table, destination, source)) {
    std::rotate(bucket.begin(), cached, cached + 1);
    return bucket.front().NextHop;
  }
  const Ip4RtEntry* route = Ip4RtEntryFind(table, destination);
  if (route == nullptr) return std::nullopt;
  const Ip4Address next_hop = route->NextHop.IsZero() ? destination : route->NextHop;
  bucket.Truncate(kRouteCacheBucketSize - 1);
  Ignore(bucket.Insert(0, {.Dest = destination, .Src = source, .NextHop = next_hop, .Tag = *route}));
  return next_hop;
}

Ip4RtCacheEntry* Ip4RtCacheFind(Ip4RtTable& table, Ip4Address destination, Ip4Address source) {
  return BucketOf(table, destination, source).FindIf([=](const Ip4RtCacheEntry& entry) {
    return entry.Dest == destination && entry.Src == source;
  });
}

void Ip4RtCacheClean(Ip4RtTable& table) {
  for (auto& bucket : table.Cache) bucket = {};
}

Result<Vector<EFI_IP4_ROUTE_TABLE>> Ip4RouteTableExport(const Ip4RtTable& table) {
  const size_t count = table.RouteArea.size() + (table.Next != nullptr ? table.Next->RouteArea.size() : 0);
  auto rows = TRY(Vector<EFI_IP4_ROUTE_TABLE>::WithSize(count));
  EFI_IP4_ROUTE_TABLE* row = rows.data();
  FindRoute(table, [&row](const Ip4RtEntry& route) {
    *row++ = {.SubnetAddress = route.Dest, .SubnetMask = route.Netmask, .GatewayAddress = route.NextHop};
    return false;
  });
  return rows;
}

}  // namespace netquad

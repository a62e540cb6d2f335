// Routes, and the cache of the next hops that were found with them.
#pragma once

#include <optional>

#include "lib/base/vector.h"
#include "lib/net/address.h"
#include "uefi/ip4.h"

namespace netquad {

using AddressList = std::span<const EFI_IPv4_ADDRESS>;

inline constexpr size_t kRouteCacheBuckets = 31;
inline constexpr size_t kRouteCacheBucketSize = 63;

struct Ip4RtEntry {
  bool operator==(const Ip4RtEntry&) const = default;

  // Without the bits beyond the mask, which is contiguous.
  Ip4Address Dest;
  Ip4Address Netmask;
  // Zero for a network that is directly connected.
  Ip4Address NextHop;
};

struct Ip4RtCacheEntry {
  Ip4Address Dest;
  Ip4Address Src;
  Ip4Address NextHop;
  // The route that it was made from.
  Ip4RtEntry Tag;
};

struct Ip4RtTable {
  // The longest prefix first, and among equals the newest.
  Vector<Ip4RtEntry> RouteArea;
  // The table that is consulted as well, or null. It has none of its own.
  const Ip4RtTable* Next = nullptr;
  // Each bucket with the pair that was used last at its front.
  Vector<Ip4RtCacheEntry> Cache[kRouteCacheBuckets];
};

// EFI_ACCESS_DENIED if the table has that route. Pairs that are cached keep their next hop.
Result<void> Ip4RouteAdd(Ip4RtTable& table, Ip4Address destination, Ip4Address mask, Ip4Address next_hop);
// A default route through each gateway, passing over those that the table has.
Result<void> Ip4RouteAddGateways(Ip4RtTable& table, AddressList gateways);
// Also forgets what this table has cached of the route.
Result<void> Ip4RouteDelete(Ip4RtTable& table, Ip4Address destination, Ip4Address mask, Ip4Address next_hop);

// The next hop by the longest prefix in either table, the first table winning a tie.
std::optional<Ip4Address> Ip4RouteLookup(Ip4RtTable& table, Ip4Address destination, Ip4Address source);

// Null if the pair is not cached.
Ip4RtCacheEntry* Ip4RtCacheFind(Ip4RtTable& table, Ip4Address destination, Ip4Address source);
void Ip4RtCacheClean(Ip4RtTable& table);

// The routes of both tables, in the order in which they are tried.
Result<Vector<EFI_IP4_ROUTE_TABLE>> Ip4RouteTableExport(const Ip4RtTable& table);

}  // namespace netquad

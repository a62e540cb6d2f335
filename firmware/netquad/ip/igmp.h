// Membership of multicast groups, by IGMP versions 1 and 2 (RFC 1112, RFC 2236). A service's children share it.
#pragma once

#include "lib/base/vector.h"
#include "lib/net/address.h"
#include "lib/net/packet.h"

namespace netquad {

struct Ip4IpLayer;

struct Ip4IgmpGroup {
  Ip4Address Address;
  EFI_MAC_ADDRESS Mac;
  size_t RefCnt;
  // The seconds until a report is due; 0 if none is.
  UINT32 DelayTime;
  bool IsReportDue;
  // Whether the last report for the group came from this host, which then also says when it leaves.
  bool ReportedByUs;
};

struct Ip4IgmpState {
  bool HasGroup(Ip4Address address) const;

  // The seconds for which a querier that knows only version 1 is taken to be there.
  UINT32 V1QuerierTimer = 0;
  // The newest first.
  Vector<Ip4IgmpGroup> Groups;
};

// Joins the group of all systems, for good and without a report.
Result<void> Ip4IgmpInit(Ip4IpLayer ip);

// Joins are counted. A failure of either changes nothing.
Result<void> Ip4IgmpJoin(Ip4IpLayer ip, Ip4Address address);
Result<void> Ip4IgmpLeave(Ip4IpLayer ip, Ip4Address address);

void Ip4IgmpInput(Ip4IgmpState& igmp, const NET_BUFFER& packet);
// Once a second.
void Ip4IgmpTick(Ip4IpLayer ip);

}  // namespace netquad

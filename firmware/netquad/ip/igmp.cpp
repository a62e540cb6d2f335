#include "netquad/ip/igmp.h"

#include <algorithm>

#include "lib/net/checksum.h"
#include "netquad/ip/layer.h"
#include "netquad/ip/output.h"

namespace netquad {
namespace {

enum IgmpType : UINT8 { kQuery = 0x11, kV1Report = 0x12, kV2Report = 0x16, kLeave = 0x17 };

struct IgmpMessage {
  UINT8 type;
  UINT8 max_response_tenths;
  UINT16 checksum;
  EFI_IPv4_ADDRESS group;
};

constexpr Ip4Address kAllSystems(224, 0, 0, 1);
constexpr Ip4Address kAllRouters(224, 0, 0, 2);
constexpr UINT32 kReportRepeatSeconds = 10;
constexpr UINT32 kV1QuerierSeconds = 400;
constexpr UINT32 kV1ResponseSeconds = 10;
constexpr UINT8 kRouterAlertOption[] = {0x94, 0x04, 0x00, 0x00};

auto* Ip4IgmpGroupFind(auto& igmp, Ip4Address address) {
  return igmp.Groups.FindIf([address](const Ip4IgmpGroup& group) { return group.Address == address; });
}

ptrdiff_t Ip4IgmpMacUsers(const Ip4IgmpState& igmp, const EFI_MAC_ADDRESS& mac) {
  return std::ranges::count(igmp.Groups, mac, &Ip4IgmpGroup::Mac);
}

Result<void> Ip4IgmpSend(Ip4IpLayer ip, Ip4Address destination, IgmpType type, Ip4Address group) {
  IgmpMessage message{.type = type, .max_response_tenths = 0, .checksum = 0, .group = group};
  message.checksum = static_cast<UINT16>(~NetChecksumBlock(BytesOf(message)));
  Packet packet = TRY(NetBufferAlloc(kMaxHeaderSize + sizeof(message)));
  NetBufferReserveHead(packet, kMaxHeaderSize);
  WriteAt(TRY(NetBufferAllocSpace(packet, sizeof(message), PacketEnd::kTail)), 0, message);
  return Ip4PacketOutput(ip, std::move(packet),
                         {.head = {.TimeToLive = 1, .Protocol = kProtocolIgmp, .DestinationAddress = destination},
                          .options = kRouterAlertOption});
}

Result<void> Ip4IgmpReport(Ip4IpLayer ip, Ip4Address group) {
  return Ip4IgmpSend(ip, group, ip.own.igmp.V1QuerierTimer != 0 ? kV1Report : kV2Report, group);
}

// Lists the group with one member, and has MNP listen to it.
Result<void> AddGroup(Ip4IpLayer ip, Ip4Address address) {
  Vector<Ip4IgmpGroup>& groups = ip.own.igmp.Groups;
  const EFI_MAC_ADDRESS mac = TRY(Ip4MulticastMacOf(ip.link.View(), address));
  TRY(groups.Reserve(groups.size() + 1));
  TRY(ip.link.JoinGroup(mac));
  return groups.Insert(0, {.Address = address, .Mac = mac, .RefCnt = 1});
}

// Gives whether the routers are to hear that the group has lost its last member here.
Result<bool> DropMember(Ip4IpLayer ip, Ip4Address address) {
  Ip4IgmpState& igmp = ip.own.igmp;
  Ip4IgmpGroup* group = Ip4IgmpGroupFind(igmp, address);
  if (group == nullptr) return Error(EFI_NOT_FOUND);
  if (group->RefCnt > 1) {
    --group->RefCnt;
    return false;
  }
  if (Ip4IgmpMacUsers(igmp, group->Mac) == 1) TRY(ip.link.LeaveGroup(group->Mac));
  return igmp.Groups.Take(igmp.Groups.IndexOf(group)).ReportedByUs && igmp.V1QuerierTimer == 0;
}

void ScheduleReports(Ip4IgmpState& igmp, const IgmpMessage& query) {
  const bool is_v1 = query.max_response_tenths == 0;
  if (is_v1) igmp.V1QuerierTimer = kV1QuerierSeconds;
  const UINT32 seconds = is_v1 ? kV1ResponseSeconds : std::max(query.max_response_tenths / 10U, 1U);
  const Ip4Address asked = query.group;
  if (asked == kAllSystems) return;
  // Every host is in the all-systems group, so nobody needs to hear of it.
  for (Ip4IgmpGroup& group : igmp.Groups) {
    if (group.Address == kAllSystems || (!asked.IsZero() && asked != group.Address)) continue;
    if (group.DelayTime == 0 || seconds < group.DelayTime) group.DelayTime = seconds;
  }
}

void SuppressReport(Ip4IgmpState& igmp, Ip4Address address) {
  Ip4IgmpGroup* group = Ip4IgmpGroupFind(igmp, address);
  if (group == nullptr || group->DelayTime == 0) return;
  group->DelayTime = 0;
  group->ReportedByUs = false;
}

}  // namespace

Result<void> Ip4IgmpInit(Ip4IpLayer ip) { return AddGroup(ip, kAllSystems); }

Result<void> Ip4IgmpJoin(Ip4IpLayer ip, Ip4Address address) {
  if (Ip4IgmpGroup* group = Ip4IgmpGroupFind(ip.own.igmp, address)) {
    ++group->RefCnt;
    return {};
  }
  TRY(AddGroup(ip, address));
  ip.own.igmp.Groups.front().DelayTime = kReportRepeatSeconds;
  ip.own.igmp.Groups.front().ReportedByUs = true;
  const Result<void> reported = Ip4IgmpReport(ip, address);
  if (!reported) Ignore(DropMember(ip, address));
  return reported;
}

Result<void> Ip4IgmpLeave(Ip4IpLayer ip, Ip4Address address) {
  if (TRY(DropMember(ip, address))) Ignore(Ip4IgmpSend(ip, kAllRouters, kLeave, address));
  return {};
}

bool Ip4IgmpState::HasGroup(Ip4Address address) const { return Ip4IgmpGroupFind(*this, address) != nullptr; }

void Ip4IgmpInput(Ip4IgmpState& igmp, const NET_BUFFER& packet) {
  const Result<IgmpMessage> message = NetBufferRead<IgmpMessage>(packet);
  if (!message || NetBufferChecksum(packet) != kSoundSum) return;
  if (message->type == kQuery) ScheduleReports(igmp, *message);
  if (message->type == kV1Report || message->type == kV2Report) SuppressReport(igmp, message->group);
}

void Ip4IgmpTick(Ip4IpLayer ip) {
  Ip4IgmpState& igmp = ip.own.igmp;
  if (igmp.V1QuerierTimer > 0) --igmp.V1QuerierTimer;
  for (Ip4IgmpGroup& group : igmp.Groups) group.IsReportDue = CountDown(group.DelayTime);
  // Groups may come and go while a report is sent.
  while (Ip4IgmpGroup* due = igmp.Groups.FindIf([](const Ip4IgmpGroup& group) { return group.IsReportDue; })) {
    due->IsReportDue = false;
    due->ReportedByUs = true;
    Ignore(Ip4IgmpReport(ip, due->Address));
  }
}

}  // namespace netquad

#include "lib/net/lease.h"

#include <span>

#include "lib/base/debug.h"

std::optional<AsciiView> Dhcp4LeaseFault(const EFI_DHCP4_MODE_DATA& lease) {
  const Ip4Address address = lease.ClientAddress;
  if (const std::optional<AsciiView> fault = NetIp4HostAddressFault(address)) return fault;
  if (address == Ip4Address(lease.ServerAddress)) return "is the server's own address";
  if (address == Ip4Address(lease.RouterAddress)) return "is the gateway's own address";
  return NetIp4StationAddressFault(address, lease.SubnetMask);
}

Result<void> Dhcp4CheckLease(AsciiView taker, const EFI_DHCP4_MODE_DATA& lease) {
  const std::optional<AsciiView> fault = Dhcp4LeaseFault(lease);
  if (!fault) return {};
  const EFI_IPv4_ADDRESS& address = lease.ClientAddress;
  const EFI_IPv4_ADDRESS& mask = lease.SubnetMask;
  DebugMessage(DBGLVL_ERROR, "%a took no address from DHCP: %d.%d.%d.%d/%d.%d.%d.%d %a\n", taker, address.Addr[0],
               address.Addr[1], address.Addr[2], address.Addr[3], mask.Addr[0], mask.Addr[1], mask.Addr[2],
               mask.Addr[3], *fault);
  return Error(EFI_PROTOCOL_ERROR);
}

Ip4Address Dhcp4FirstUsableRouter(AsciiView taker, const EFI_DHCP4_MODE_DATA& lease,
                                  const EFI_DHCP4_PACKET_OPTION* routers) {
  std::span<const EFI_IPv4_ADDRESS> listed;
  if (routers != nullptr) {
    listed = {reinterpret_cast<const EFI_IPv4_ADDRESS*>(routers->Data), routers->Length / sizeof(EFI_IPv4_ADDRESS)};
  } else if (!Ip4Address(lease.RouterAddress).IsZero()) {
    listed = {&lease.RouterAddress, 1};
  }
  for (const EFI_IPv4_ADDRESS& router : listed) {
    const std::optional<AsciiView> fault = NetIp4RouterFault(router, lease.SubnetMask);
    if (!fault) return router;
    DebugMessage(DBGLVL_ERROR, "%a passed over a router from DHCP: %d.%d.%d.%d %a\n", taker, router.Addr[0],
                 router.Addr[1], router.Addr[2], router.Addr[3], *fault);
  }
  return {};
}

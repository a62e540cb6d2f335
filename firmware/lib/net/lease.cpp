#include "lib/net/lease.h"

#include "lib/base/debug.h"
#include "lib/net/address.h"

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

#include "lib/net/lease.h"

#include "lib/base/debug.h"
#include "lib/net/address.h"

namespace {

struct ReservedBlock {
  Ip4Address network;
  size_t prefix_length;
  AsciiView fault;
};

constexpr ReservedBlock kReservedBlocks[] = {
    {{0, 0, 0, 0}, 8, "is in 0.0.0.0/8, which a host may use only while it starts"},
    {{127, 0, 0, 0}, 8, "is a loopback address"},
};

std::optional<AsciiView> StationFault(Ip4Address address, Ip4Address mask) {
  if (mask.IsZero()) return "has no subnet";
  if (NetIp4AddressClass(address) > Ip4Class::kC || NetMaskPrefixLength(mask) == kInvalidPrefixLength) {
    return "is of no class or subnet that a host may have";
  }
  if (address == (address & mask)) return "is its subnet's own address";
  // Its network's broadcast address, whose host part is no narrower, is its subnet's too.
  if (address == (address | ~mask)) return "is its subnet's broadcast address";
  return std::nullopt;
}

}  // namespace

std::optional<AsciiView> Dhcp4LeaseFault(const EFI_DHCP4_MODE_DATA& lease) {
  const Ip4Address address = lease.ClientAddress;
  if (address.IsZero()) return "is no address";
  for (const ReservedBlock& block : kReservedBlocks) {
    if (address.InSubnet(block.network, Ip4Address::Mask(block.prefix_length))) return block.fault;
  }
  if (address == Ip4Address(lease.ServerAddress)) return "is the server's own address";
  if (address == Ip4Address(lease.RouterAddress)) return "is the gateway's own address";
  return StationFault(address, lease.SubnetMask);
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

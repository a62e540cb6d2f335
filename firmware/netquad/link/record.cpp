#include "netquad/link/record.h"

#include "lib/net/interface.h"

namespace netquad {
namespace {

constexpr UINT32 kVlanTagSize = 4;
// Room for the longest header and one unit of payload, even behind a VLAN tag and with IPsec.
constexpr UINT32 kSmallestLink = 128;

constexpr EFI_MANAGED_NETWORK_CONFIG_DATA kMnpConfig = {.ProtocolTypeFilter = kEtherTypeIp4,
                                                        .EnableUnicastReceive = true,
                                                        .EnableMulticastReceive = true,
                                                        .EnableBroadcastReceive = true,
                                                        .FlushQueuesOnReset = true};

}  // namespace

Result<UINT32> Ip4LinkOpen(Ip4Link& link, EFI_HANDLE controller, EFI_HANDLE image) {
  link.Controller = controller;
  link.Image = image;
  link.Mnp = TRY(Service<EFI_MANAGED_NETWORK_PROTOCOL>::Open(link.Controller, EFI_OPEN_PROTOCOL_BY_DRIVER, link.Image));
  link.MnpConfig = kMnpConfig;
  TRY(link.Mnp->Configure(link.Mnp.Get(), &link.MnpConfig));
  TRY(link.Mnp->GetModeData(link.Mnp.Get(), nullptr, &link.SnpMode));
  if (link.SnpMode.MaxPacketSize < kSmallestLink || link.SnpMode.HwAddressSize > sizeof(EFI_MAC_ADDRESS)) {
    return Error(EFI_DEVICE_ERROR);
  }
  return link.SnpMode.MaxPacketSize - (NetVlanIdOf(link.Controller) != 0 ? kVlanTagSize : 0);
}

void Ip4LinkSetPromiscuous(Ip4LinkRecord& link, bool wanted) {
  EFI_MANAGED_NETWORK_CONFIG_DATA config = link.nic.MnpConfig;
  config.EnablePromiscuousReceive = wanted;
  if (config.EnablePromiscuousReceive == link.nic.MnpConfig.EnablePromiscuousReceive) return;
  if (!EFI_ERROR(link.nic.Mnp->Configure(link.nic.Mnp.Get(), &config))) link.nic.MnpConfig = config;
  link.receive.Resume();
}

bool Ip4LinkMediumReturned(Ip4Link& link) {
  EFI_SIMPLE_NETWORK_MODE mode{};
  const EFI_STATUS status = link.Mnp->GetModeData(link.Mnp.Get(), nullptr, &mode);
  if (EFI_ERROR(status) && status != EFI_NOT_STARTED) return false;
  const bool was_present = std::exchange(link.MediaPresent, mode.MediaPresent != 0);
  return link.MediaPresent && !was_present;
}

}  // namespace netquad

/*
 * Runs one DHCPv4 exchange on a network interface and copies the lease into a session's settings.
 * The request names the mask, the router and the DNS servers, and the root path as well if the
 * target is to come from DHCP. In that case a callback judges the offers and writes the target
 * into the same settings while the exchange is still running. The addresses are read afterwards,
 * from the client's mode data and the options of the reply, and the client is then stopped and its
 * configuration dropped.
 */
#include "diskwire/settings/dhcp.h"

#include "diskwire/settings/text_forms.h"
#include "lib/base/scope.h"
#include "lib/net/lease.h"
#include "lib/net/service.h"
#include "uefi/dhcp4.h"

namespace diskwire {
namespace {

enum OptionCode : UINT8 {
  kSubnetMask = 1,
  kRouter = 3,
  kDnsServers = 6,
  kRootPath = 17,
  kServerId = 54,
  kRequestList = 55,
};

using Options = Vector<EFI_DHCP4_PACKET_OPTION*>;

// Parses twice: the call without an array has to answer EFI_BUFFER_TOO_SMALL and thereby gives the
// count, and the second fills an array of that size. Any other answer to the first call counts as
// a device error.
Result<Options> OptionsOf(EFI_DHCP4_PROTOCOL& dhcp, EFI_DHCP4_PACKET* packet) {
  UINT32 count = 0;
  if (dhcp.Parse(&dhcp, packet, &count, nullptr) != EFI_BUFFER_TOO_SMALL) return Error(EFI_DEVICE_ERROR);
  Options options = TRY(Options::WithSize(count));
  if (EFI_ERROR(dhcp.Parse(&dhcp, packet, &count, options.data()))) return Error(EFI_DEVICE_ERROR);
  options.Truncate(count);
  return options;
}

// It sees every offer, and the chosen one last.
EFI_STATUS EFIAPI IScsiDhcpOfferFilter(EFI_DHCP4_PROTOCOL* dhcp, void* settings, EFI_DHCP4_STATE /*state*/,
                                       EFI_DHCP4_EVENT event, EFI_DHCP4_PACKET* packet,
                                       EFI_DHCP4_PACKET** /*new_packet*/) {
  if (event != Dhcp4RcvdOffer && event != Dhcp4SelectOffer) return EFI_SUCCESS;
  for (const EFI_DHCP4_PACKET_OPTION* option : OptionsOf(*dhcp, packet).ValueOr({})) {
    if (option->OpCode != kRootPath) continue;
    const AsciiView path(reinterpret_cast<const CHAR8*>(option->Data), option->Length);
    // The first root path decides the offer. A later offer overwrites the target of an earlier
    // one, so the settings end with that of the chosen offer.
    return IScsiParseRootPath(path, *static_cast<IScsiSessionSettings*>(settings)).Status();
  }
  // EFI_NOT_READY lets the client go on collecting offers. An offer whose options can't be parsed
  // ends here too, as its list is then empty.
  return EFI_NOT_READY;
}

Result<void> IScsiReadDhcpLease(EFI_DHCP4_PROTOCOL& dhcp, IScsiSessionSettings& settings) {
  constexpr size_t kAddressSize = sizeof(EFI_IPv4_ADDRESS);
  EFI_DHCP4_MODE_DATA mode = {};
  TRY(dhcp.GetModeData(&dhcp, &mode));
  if (mode.State != Dhcp4Bound) return Error(EFI_NO_MAPPING);
  TRY(Dhcp4CheckLease("Diskwire", mode));
  settings.LocalIp = mode.ClientAddress;
  settings.SubnetMask = mode.SubnetMask;

  const Options options = TRY(OptionsOf(dhcp, mode.ReplyPacket));
  const auto* const* routers = options.FindIf([](const auto* option) { return option->OpCode == kRouter; });
  settings.Gateway = Dhcp4FirstUsableRouter("Diskwire", mode, routers != nullptr ? *routers : nullptr);
  for (const EFI_DHCP4_PACKET_OPTION* option : options) {
    ByteReader addresses(BytesAt(option->Data, option->Length));
    if (option->OpCode == kDnsServers) {
      // With at least one whole address present the first read can't fail. 8 bytes give two
      // servers, 4 bytes leave the secondary at zero, and 6 are refused.
      if (option->Length == 0 || option->Length % kAddressSize != 0) return Error(EFI_INVALID_PARAMETER);
      settings.PrimaryDns = *addresses.Read<EFI_IPv4_ADDRESS>();
      settings.SecondaryDns = addresses.Read<EFI_IPv4_ADDRESS>().ValueOr({});
    } else if (option->OpCode == kServerId) {
      if (option->Length != kAddressSize) return Error(EFI_INVALID_PARAMETER);
      settings.DhcpServer = *addresses.Read<EFI_IPv4_ADDRESS>();
    }
  }
  return {};
}

}  // namespace

Result<void> IScsiRunDhcp(EFI_HANDLE nic, IScsiSessionSettings& settings) {
  TRY(CheckMedia(nic));
  const bool wants_target = settings.TargetFromDhcp != 0;
  // This is the length byte of the option. With 3 the client reads no further than kDnsServers, so
  // kRootPath stays in the array without being asked for.
  const UINT8 code_count = wants_target ? 4 : 3;
  UINT8 request[] = {kRequestList, code_count, kSubnetMask, kRouter, kDnsServers, kRootPath};
  auto* option = reinterpret_cast<EFI_DHCP4_PACKET_OPTION*>(request);
  const EFI_DHCP4_CONFIG_DATA config = {.Dhcp4Callback = wants_target ? IScsiDhcpOfferFilter : nullptr,
                                        .CallbackContext = wants_target ? &settings : nullptr,
                                        .OptionCount = 1,
                                        .OptionList = &option};

  const auto dhcp = TRY(Service<EFI_DHCP4_PROTOCOL>::Open(nic, EFI_OPEN_PROTOCOL_BY_DRIVER));
  // Set up before Configure, so that a failure there or in Start is cleaned up as well, and after
  // `dhcp`, so that it runs while the protocol is still open.
  const ScopeGuard stop([&dhcp] {
    dhcp->Stop(dhcp.Get());
    dhcp->Configure(dhcp.Get(), nullptr);
  });
  TRY(dhcp->Configure(dhcp.Get(), &config));
  // Without a completion event Start blocks until the exchange is over, so the lease can be read
  // straight after it.
  TRY(dhcp->Start(dhcp.Get(), nullptr));
  return IScsiReadDhcpLease(*dhcp.Get(), settings);
}

}  // namespace diskwire

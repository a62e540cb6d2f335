#include "netquad/config/dhcp.h"

#include "lib/base/debug.h"
#include "lib/net/address.h"
#include "lib/net/dpc.h"
#include "lib/net/lease.h"
#include "lib/services/driver_model.h"
#include "netquad/config/config2.h"

namespace netquad {
namespace {

using Dhcp = Service<EFI_DHCP4_PROTOCOL>;
using Options = Vector<EFI_DHCP4_PACKET_OPTION*>;

enum DhcpOption : UINT8 { kSubnetMask = 1, kRouter = 3, kDnsServer = 6, kParameterRequestList = 55 };

Result<EFI_DHCP4_MODE_DATA> ModeOf(const Dhcp& dhcp) {
  EFI_DHCP4_MODE_DATA mode{};
  TRY(dhcp->GetModeData(dhcp.Get(), &mode));
  return mode;
}

Result<Options> OptionsOf(const Dhcp& dhcp, EFI_DHCP4_PACKET* packet) {
  UINT32 count = 0;
  if (dhcp->Parse(dhcp.Get(), packet, &count, nullptr) != EFI_BUFFER_TOO_SMALL) return Error(EFI_PROTOCOL_ERROR);
  auto options = TRY(Options::WithSize(count));
  TRY(dhcp->Parse(dhcp.Get(), packet, &count, options.data()));
  options.Truncate(count);
  return options;
}

const EFI_DHCP4_PACKET_OPTION* Find(const Options& options, DhcpOption code) {
  const auto* found = options.FindIf([code](const auto* option) { return option->OpCode == code; });
  return found != nullptr ? *found : nullptr;
}

Result<void> Ip4Cfg2SetDefaultInterface(Ip4Config2Data& config, const EFI_DHCP4_MODE_DATA& lease, Ip4Address router) {
  TRY(Ip4Cfg2SetDefaultAddress(config, lease.ClientAddress, lease.SubnetMask));
  // A lease for the address that the interface has already may name the same router, too.
  if (!router.IsZero()) Ignore(config.Host.Ip().AddDefaultGateway(router));
  return {};
}

// A reply whose options can't be read still gives its address.
Result<void> ApplyLease(Ip4Config2Data& config, const Dhcp& dhcp) {
  const EFI_DHCP4_MODE_DATA mode = TRY(ModeOf(dhcp));
  if (mode.State != Dhcp4Bound) return Error(EFI_NO_RESPONSE);
  // A lease that no host may have leaves the interface without an address, and is told.
  TRY(Dhcp4CheckLease("Netquad", mode));
  const Result<Options> options = OptionsOf(dhcp, mode.ReplyPacket);
  const EFI_DHCP4_PACKET_OPTION* routers = options ? Find(*options, kRouter) : nullptr;
  TRY(Ip4Cfg2SetDefaultInterface(config, mode, Dhcp4FirstUsableRouter("Netquad", mode, routers)));
  if (!options) return Error(options.Status());
  if (const EFI_DHCP4_PACKET_OPTION* dns = Find(*options, kDnsServer)) {
    Ignore(Ip4Cfg2SetDnsWorker(config, BytesAt(dns->Data, dns->Length)));
  }
  return {};
}

// The exchange has ended, with a lease or without.
void EFIAPI Ip4Cfg2DhcpComplete(EFI_EVENT /*event*/, void* context) {
  const DriverCall call;
  auto& config = *static_cast<Ip4Config2Data*>(context);
  // Both are taken at once, so that the exchange is over for whatever runs meanwhile. The event, whose notification
  // this is, is closed on the way out.
  const Event event = std::move(config.Dhcp4Event);
  Dhcp dhcp = std::move(config.Dhcp4);
  if (ApplyLease(config, dhcp)) config.DhcpSuccess = true;
  dhcp->Stop(dhcp.Get());
  Ignore(dhcp.Close());
  Ignore(DpcLibDispatch());
}

void EFIAPI Ip4Cfg2DhcpServiceAppeared(EFI_EVENT /*event*/, void* context) {
  const DriverCall call;
  auto& config = *static_cast<Ip4Config2Data*>(context);
  if (config.Policy == Ip4Config2PolicyDhcp) Ignore(Ip4Cfg2StartAutoConfig(config));
}

Result<void> CreateChild(Ip4Config2Data& config) {
  const Ip4Link& link = config.Host.Link().View();
  Result<Dhcp> dhcp = Dhcp::Open(link.Controller, EFI_OPEN_PROTOCOL_BY_DRIVER, link.Image);
  if (dhcp.Status() == EFI_UNSUPPORTED && !config.Dhcp4SbNotifyEvent) {
    config.Dhcp4SbNotifyEvent = TRY(CreateProtocolNotifyEvent(EFI_DHCP4_SERVICE_BINDING_PROTOCOL_GUID, TPL_CALLBACK,
                                                              Ip4Cfg2DhcpServiceAppeared, &config));
  }
  config.Dhcp4 = TRY(dhcp);
  config.Dhcp4SbNotifyEvent.Close();
  return {};
}

Result<void> BeginExchange(Ip4Config2Data& config) {
  EFI_DHCP4_MODE_DATA mode = TRY(ModeOf(config.Dhcp4));
  if (mode.State == Dhcp4Bound) {
    Ip4Cfg2DhcpComplete(nullptr, &config);
    return {};
  }
  UINT8 request[] = {kParameterRequestList, 3, kSubnetMask, kRouter, kDnsServer};
  auto* option = reinterpret_cast<EFI_DHCP4_PACKET_OPTION*>(request);
  mode.ConfigData.OptionCount = 1;
  mode.ConfigData.OptionList = &option;
  TRY(config.Dhcp4->Configure(config.Dhcp4.Get(), &mode.ConfigData));
  config.Dhcp4Event = TRY(Event::Create(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, Ip4Cfg2DhcpComplete, &config));
  TRY(config.Dhcp4->Start(config.Dhcp4.Get(), config.Dhcp4Event.Get()));
  config.State.ExchangeBegun();
  Ignore(DpcLibDispatch());
  return {};
}

}  // namespace

Result<void> Ip4Cfg2StartAutoConfig(Ip4Config2Data& config) {
  if (config.State.Get() != Ip4ServiceState::kUnstarted || config.Dhcp4) return {};
  TRY(CreateChild(config));
  const Result<void> begun = BeginExchange(config);
  // A child that stayed would pass for an exchange, and keep the next from beginning.
  if (!begun) Ignore(Ip4Cfg2DhcpDestroy(config));
  return begun;
}

void Ip4Cfg2ReconfigureWork(Ip4Config2Data& config) {
  config.State.CableReturned();
  Ignore(Ip4Cfg2StartAutoConfig(config));
}

Result<void> Ip4Cfg2DhcpDestroy(Ip4Config2Data& config) {
  // The event is closed on the way out, after the child that could signal it.
  const Event event = std::move(config.Dhcp4Event);
  Dhcp dhcp = std::move(config.Dhcp4);
  if (!dhcp) return {};
  dhcp->Stop(dhcp.Get());
  dhcp->Configure(dhcp.Get(), nullptr);
  return dhcp.Close();
}

}  // namespace netquad

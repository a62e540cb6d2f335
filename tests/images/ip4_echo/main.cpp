// Sends each datagram of the experimental protocol 253 back to its source, until a key is pressed. It is a member of
// 239.1.1.1. An ICMP error goes back too, marked by its type of service.

#include "lib/base/scope.h"
#include "lib/net/address.h"
#include "lib/net/packet.h"
#include "lib/net/service.h"
#include "lib/services/event.h"
#include "lib/services/image.h"
#include "uefi/ip4.h"

namespace {

using Ip4 = Service<EFI_IP4_PROTOCOL>;

constexpr UINT8 kProtocol = 253;
constexpr UINT8 kErrorMark = 0x10;
constexpr EFI_IPv4_ADDRESS kGroup = {{239, 1, 1, 1}};

Result<void> Echo(const Ip4& ip, EFI_IPv4_ADDRESS station, const EFI_IP4_COMPLETION_TOKEN& received) {
  const EFI_IP4_RECEIVE_DATA& datagram = *received.Packet.RxData;
  const ScopeGuard recycle([&datagram] { gBS->SignalEvent(datagram.RecycleSignal); });
  const Packet payload = TRY(NetBufferFromFragments(FragmentsOf(datagram), 0, 0));
  EFI_IP4_OVERRIDE_DATA choices{.SourceAddress = station,
                                .Protocol = kProtocol,
                                .TypeOfService = received.Status == EFI_ICMP_ERROR ? kErrorMark : UINT8{0},
                                .TimeToLive = 64};
  const auto data = TRY(MakeFragmentRecord<EFI_IP4_TRANSMIT_DATA>(payload));
  data->DestinationAddress = datagram.Header->SourceAddress;
  data->OverrideData = &choices;
  data->TotalDataLength = datagram.DataLength;
  const Event sent = TRY(Event::Create());
  EFI_IP4_COMPLETION_TOKEN token{.Event = sent.Get(), .Packet = {.TxData = data.Get()}};
  TRY(ip->Transmit(ip.Get(), &token));
  return WaitForAny({sent.Get()}).Status();
}

Result<void> Serve() {
  const Event arrived = TRY(Event::Create());
  EFI_IP4_COMPLETION_TOKEN token{.Event = arrived.Get()};
  const Ip4 ip = TRY(Ip4::Open(TRY(HandlesWith(EFI_IP4_SERVICE_BINDING_PROTOCOL_GUID)).front()));
  const EFI_IP4_CONFIG_DATA config{.DefaultProtocol = kProtocol, .AcceptIcmpErrors = true, .UseDefaultAddress = true};
  TRY(ip->Configure(ip.Get(), &config));
  EFI_IP4_MODE_DATA mode;
  TRY(ip->GetModeData(ip.Get(), &mode, nullptr, nullptr));
  TRY(ip->Groups(ip.Get(), true, &kGroup));
  TRY(gST->ConOut->OutputString(gST->ConOut, u"ready\r\n"));
  while (true) {
    TRY(ip->Receive(ip.Get(), &token));
    if (TRY(WaitForAny({arrived.Get(), gST->ConIn->WaitForKey})) != 0) return {};
    TRY(Echo(ip, mode.ConfigData.StationAddress, token));
  }
}

}  // namespace

constinit const ImageDefinition gImage = {.libraries = {}, .is_application = true, .entry = Serve};

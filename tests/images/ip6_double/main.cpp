// An IPv6 stack with the addresses fe80::1 and 2001:db8::1, whose one child's echo requests are answered from within
// Transmit, in two fragments that split the echo's head. The last byte of the destination picks a mishap: see Mishap.

#include "lib/base/bytes.h"
#include "lib/services/image.h"
#include "lib/services/protocol.h"
#include "uefi/driver_model.h"
#include "uefi/ip6.h"

namespace {

enum Mishap : UINT8 { kFirstIsLost = 0x10, kLaterOnesAreRefused = 0x11, kHasNoRoute = 0x12, kFirstIsEarly = 0x13 };

constexpr UINT8 kEchoReply = 129;
constexpr UINT8 kReplyHops = 61;
constexpr UINT32 kFirstFragment = 5;

constinit EFI_IP6_ADDRESS_INFO gAddresses[] = {{{{0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}}, 64},
                                               {{{0x20, 0x01, 0x0D, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}}, 64}};
constinit EFI_IP6_CONFIG_DATA gSettings{};
constinit EFI_IP6_COMPLETION_TOKEN* gReception = nullptr;
constinit size_t gTransmissions = 0;
constinit struct {
  EFI_IP6_RECEIVE_DATA data;
  EFI_IP6_FRAGMENT_DATA second_fragment;
  EFI_IP6_HEADER header;
  UINT8 message[64];
} gReply{};

EFI_STATUS EFIAPI Configure(EFI_IP6_PROTOCOL* /*self*/, const EFI_IP6_CONFIG_DATA* config) {
  gSettings = *config;
  gTransmissions = 0;
  return EFI_SUCCESS;
}

void Answer(const EFI_FRAGMENT_DATA& request) {
  ASSERT(request.FragmentLength <= sizeof(gReply.message));
  __builtin_memcpy(gReply.message, request.FragmentBuffer, request.FragmentLength);
  gReply.message[0] = kEchoReply;
  gReply.header = {
      .NextHeader = gSettings.DefaultProtocol, .HopLimit = kReplyHops, .SourceAddress = gSettings.DestinationAddress};
  gReply.data = {.RecycleSignal = gReply.data.RecycleSignal,
                 .Header = &gReply.header,
                 .DataLength = request.FragmentLength,
                 .FragmentCount = 2,
                 .FragmentTable = {{kFirstFragment, gReply.message}}};
  gReply.second_fragment = {request.FragmentLength - kFirstFragment, gReply.message + kFirstFragment};
  gReception->Status = EFI_SUCCESS;
  gReception->Packet.RxData = &gReply.data;
  gBS->SignalEvent(std::exchange(gReception, nullptr)->Event);
}

EFI_STATUS EFIAPI Transmit(EFI_IP6_PROTOCOL* /*self*/, EFI_IP6_COMPLETION_TOKEN* token) {
  const UINT8 mishap = gSettings.DestinationAddress.Addr[15];
  if (mishap == kHasNoRoute) return EFI_NOT_FOUND;
  const bool is_first = gTransmissions++ == 0;
  if (mishap == kFirstIsEarly && is_first) return EFI_NOT_READY;
  if (mishap == kLaterOnesAreRefused && !is_first) return EFI_DEVICE_ERROR;
  if (mishap != kFirstIsLost || !is_first) Answer(token->Packet.TxData->FragmentTable[0]);
  token->Status = EFI_SUCCESS;
  return gBS->SignalEvent(token->Event);
}

EFI_STATUS EFIAPI Receive(EFI_IP6_PROTOCOL* /*self*/, EFI_IP6_COMPLETION_TOKEN* token) {
  gReception = token;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI Cancel(EFI_IP6_PROTOCOL* /*self*/, EFI_IP6_COMPLETION_TOKEN* /*token*/) {
  gReception = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI Poll(EFI_IP6_PROTOCOL* /*self*/) { return EFI_NOT_READY; }

constinit EFI_IP6_PROTOCOL gChild = {
    .Configure = Configure, .Transmit = Transmit, .Receive = Receive, .Cancel = Cancel, .Poll = Poll};

EFI_STATUS EFIAPI CreateChild(EFI_SERVICE_BINDING_PROTOCOL* /*self*/, EFI_HANDLE* handle) {
  return gBS->InstallProtocolInterface(handle, &EFI_IP6_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, &gChild);
}

EFI_STATUS EFIAPI DestroyChild(EFI_SERVICE_BINDING_PROTOCOL* /*self*/, EFI_HANDLE handle) {
  return gBS->UninstallProtocolInterface(handle, &EFI_IP6_PROTOCOL_GUID, &gChild);
}

EFI_STATUS EFIAPI GetData(EFI_IP6_CONFIG_PROTOCOL* /*self*/, EFI_IP6_CONFIG_DATA_TYPE /*type*/, UINTN* size,
                          void* data) {
  const EFI_IP6_CONFIG_INTERFACE_INFO info = {.AddressInfoCount = std::size(gAddresses), .AddressInfo = gAddresses};
  if (std::exchange(*size, sizeof(info)) < sizeof(info)) return EFI_BUFFER_TOO_SMALL;
  WriteAt(MutableBytesAt(data, *size), 0, info);
  return EFI_SUCCESS;
}

constinit EFI_SERVICE_BINDING_PROTOCOL gBinding = {CreateChild, DestroyChild};
constinit EFI_IP6_CONFIG_PROTOCOL gConfig = {.GetData = GetData};

Result<void> Start() {
  TRY(gBS->CreateEvent(0, TPL_CALLBACK, nullptr, nullptr, &gReply.data.RecycleSignal));
  EFI_HANDLE interface = TRY(InstallProtocol(nullptr, gConfig)).Release();
  TRY(InstallProtocol(interface, gBinding, EFI_IP6_SERVICE_BINDING_PROTOCOL_GUID)).Release();
  return {};
}

}  // namespace

constinit const ImageDefinition gImage = {.entry = Start};

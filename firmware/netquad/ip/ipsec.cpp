#include "netquad/ip/ipsec.h"

#include "lib/services/driver_model.h"

namespace netquad {
namespace {

// What IPsec may add to a datagram.
constexpr UINT32 kIpSecOverhead = 54;

constinit EFI_EVENT gIpSecWatch = nullptr;
// Set when a driver may have come, and cleared when none is found.
constinit bool gIpSecMayBeInstalled = false;

void EFIAPI Ip4IpSecNotify(EFI_EVENT /*event*/, void* /*context*/) { gIpSecMayBeInstalled = true; }

EFI_IPSEC2_PROTOCOL* ActiveIpSec() {
  if (!std::exchange(gIpSecMayBeInstalled, false)) return nullptr;
  auto* ipsec = FindProtocol<EFI_IPSEC2_PROTOCOL>();
  if (ipsec == nullptr) return nullptr;
  gIpSecMayBeInstalled = true;
  return ipsec->DisabledFlag != 0 ? nullptr : ipsec;
}

// What the fragments from IPsec point into. Its own buffers go back first.
struct Ip4IpSecWrap {
  Packet Original;
  BufferLoan IpSecBuffers;
};

void Recycle(EFI_EVENT recycle) {
  if (recycle != nullptr) gBS->SignalEvent(recycle);
}

Result<Packet> Rebuild(const Packet& original, std::span<const NET_BUFFER_FRAGMENT> fragments, EFI_EVENT recycle,
                       size_t head_length) {
  BufferLoan buffers(Recycle, recycle);
  Owned<Ip4IpSecWrap> wrap = TRY(Make<Ip4IpSecWrap>(original, std::move(buffers)));
  return NetBufferFromFragments(fragments, kMaxHeaderSize, head_length, std::move(wrap));
}

}  // namespace

Result<void> Ip4IpSecWatch() {
  gIpSecWatch = TRY(CreateProtocolNotifyEvent(EFI_IPSEC2_PROTOCOL_GUID, TPL_NOTIFY, Ip4IpSecNotify)).Release();
  return {};
}

void Ip4IpSecUnwatch() { Event(std::exchange(gIpSecWatch, nullptr)).Close(); }

Result<void> Ip4IpSecHook(Ip4PacketSize& size, EFI_HANDLE controller, EFI_IP4_HEADER& head, ByteSpan& options,
                          Packet& packet, EFI_IPSEC_TRAFFIC_DIR direction) {
  EFI_IPSEC2_PROTOCOL* ipsec = ActiveIpSec();
  size.max = size.plain - (ipsec != nullptr ? kIpSecOverhead : 0);
  if (ipsec == nullptr) return {};

  auto table = TRY(Vector<NET_BUFFER_FRAGMENT>::WithSize(packet->BlockOpNum));
  table.Truncate(TRY(NetBufferToFragments(packet, table)));
  NET_BUFFER_FRAGMENT* fragments = table.data();
  auto count = static_cast<UINT32>(table.size());
  void* option_bytes = options.empty() ? nullptr : const_cast<UINT8*>(options.data());
  auto option_size = static_cast<UINT32>(options.size());
  EFI_EVENT recycle = nullptr;
  TRY(ipsec->ProcessExt(ipsec, controller, kIp4Version, &head, &head.Protocol, &option_bytes, &option_size, &fragments,
                        &count, direction, &recycle));

  options = BytesAt(option_bytes, option_size);
  if (fragments != table.data() || count != table.size()) {
    const bool has_inner_header = direction == EfiIPsecInBound && IsTunnelled(head);
    packet = TRY(Rebuild(packet, {fragments, count}, recycle, has_inner_header ? kMaxHeaderSize : 0));
  }
  if (options.size() > kMaxOptionsSize) return Error(EFI_BAD_BUFFER_SIZE);
  return {};
}

}  // namespace netquad

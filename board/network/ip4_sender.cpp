#include "board/network/ip4_sender.h"

#include <algorithm>

namespace board {

Result<void> Ip4Sender::Send(EFI_IP4_PROTOCOL& ip, Ip4Address to, std::vector<UINT8> datagram) {
  // A transmission that is done lends its event to this one. Either is listed only once the driver is done with it.
  std::list<Transmission> next;
  const auto sent = std::ranges::find_if(transmissions_, [](const Transmission& old) { return old.done.Check(); });
  if (sent != transmissions_.end()) {
    next.splice(next.end(), transmissions_, sent);
  } else {
    next.emplace_back();
  }
  auto& [bytes, done, data, token] = next.front();
  bytes = std::move(datagram);
  const auto length = static_cast<UINT32>(bytes.size());
  data = {.DestinationAddress = to,
          .TotalDataLength = length,
          .FragmentCount = 1,
          .FragmentTable = {{length, bytes.data()}}};
  token = {.Event = done.Get(), .Packet = {.TxData = &data}};
  TRY(ip.Transmit(&ip, &token));
  transmissions_.splice(transmissions_.end(), next);
  return {};
}

}  // namespace board

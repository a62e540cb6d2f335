// Datagrams on their way out through a child of the IPv4 driver: each is kept until the driver has sent it.
#pragma once

#include <list>
#include <vector>

#include "lib/net/address.h"
#include "lib/services/event.h"
#include "uefi/ip4.h"

namespace board {

class Ip4Sender {
 public:
  // The driver may send another datagram of this sender during the call.
  Result<void> Send(EFI_IP4_PROTOCOL& ip, Ip4Address to, std::vector<UINT8> datagram);

 private:
  struct Transmission {
    std::vector<UINT8> bytes;
    Event done = *Event::Create();
    EFI_IP4_TRANSMIT_DATA data;
    EFI_IP4_COMPLETION_TOKEN token;
  };

  std::list<Transmission> transmissions_;
};

}  // namespace board

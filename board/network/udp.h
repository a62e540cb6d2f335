// UDP (RFC 768) over a child of the IPv4 driver, for the services that stand on it.
#pragma once

#include <optional>

#include "board/network/deferred.h"
#include "board/network/driver.h"
#include "board/network/ip4_sender.h"
#include "lib/base/bytes.h"
#include "lib/net/address.h"
#include "uefi/ip4.h"

namespace board {

// A service whose children each open what they need of IPv4. Its own client is never configured: it only ties the
// service to the IPv4 driver.
template <typename Protocol, typename Kind>
class Ip4Service final : public ServiceBinding {
 public:
  explicit Ip4Service(Site site) : ServiceBinding(site, Protocol::kServiceBindingGuid, Protocol::kGuid) {}

  Result<void> Start() override {
    TRY(anchor_.Open(site()));
    return Publish({anchor_.Handle(), &EFI_IP4_PROTOCOL_GUID});
  }

 private:
  std::shared_ptr<Child> MakeChild() override { return std::make_shared<Kind>(site()); }

  Client<EFI_IP4_PROTOCOL> anchor_;
};

struct Endpoint {
  Ip4Address address;
  UINT16 port = 0;

  bool operator==(const Endpoint&) const = default;
};

// The Internet checksum over a datagram or a segment and its pseudo header; all ones for a sound one.
UINT16 TransportSum(UINT8 protocol, Ip4Address source, Ip4Address destination, ByteSpan datagram);

// A port that has not been used lately.
UINT16 NextEphemeralPort();

// The length and checksum are checked. EFI_CRC_ERROR or EFI_BAD_BUFFER_SIZE for a datagram that is to be dropped.
struct Datagram {
  static Result<Datagram> Parse(Ip4Address source, Ip4Address destination, MutableByteSpan bytes);

  Endpoint from;
  UINT16 to_port;
  MutableByteSpan payload;
};

class UdpSocket : public std::enable_shared_from_this<UdpSocket> {
 public:
  // The station 0.0.0.0 can only broadcast.
  struct Addresses {
    bool use_default = false;
    Ip4Address station;
    Ip4Address mask;
    Ip4Address gateway;
  };
  // Runs at TPL_CALLBACK, and may close the socket.
  using Receiver = std::function<void(const Datagram&)>;

  explicit UdpSocket(Receiver receiver) : receiver_(std::move(receiver)) {}
  ~UdpSocket() { Close(); }

  // Waits some seconds for a default address that is still being obtained, and then fails with EFI_NO_MAPPING.
  Result<void> Open(Site site, const Addresses& addresses);
  void Close();

  // Port 0 stands for one that has not been used lately.
  void Bind(UINT16 port);
  Result<void> Send(Endpoint to, ByteSpan payload);
  void Poll();
  // Lets the network work until the event is signalled: asleep if the task priority allows, or else by polling.
  void RunUntil(const Event& done);

  Result<EFI_SIMPLE_NETWORK_MODE> CardMode() const;

 private:
  Result<Ip4Address> AwaitAddress();
  void OnReception();
  EFI_IP4_PROTOCOL* ip() const { return ip_->Get(); }

  Receiver receiver_;
  Endpoint local_;
  Ip4Sender sender_;
  Task on_reception_{[this] { OnReception(); }};
  EFI_IP4_COMPLETION_TOKEN reception_{.Event = on_reception_.event()};
  std::unique_ptr<Client<EFI_IP4_PROTOCOL>> ip_;
};

}  // namespace board

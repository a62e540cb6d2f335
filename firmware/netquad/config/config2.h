// The configuration protocol of a service: its policy, and the address, gateways and DNS servers of its default
// interface. Each accepted change is applied, announced and stored.
#pragma once

#include "lib/base/served.h"
#include "lib/net/address.h"
#include "lib/net/service.h"
#include "lib/services/event.h"
#include "netquad/config/setup_page.h"
#include "netquad/config/stored_settings.h"
#include "netquad/ip/ops.h"
#include "netquad/link/deferred.h"
#include "uefi/dhcp4.h"

namespace netquad {

struct Ip4Config2DataItem {
  // Of the items that are lists; empty while one is not set.
  Bytes Data;
  // To be signalled when the item is set.
  Vector<EFI_EVENT> EventMap;
};

// How far the default interface is on its way to an address.
enum class Ip4ServiceState { kUnstarted, kStarted, kConfigured };

// The one owner of a service's Ip4ServiceState, which changes only by these transitions:
//
//   DefaultReplaced      a new default interface: kConfigured if it has an address, else kUnstarted
//   AddressConfirmed     the default interface has the address asked for already: kConfigured
//   ExchangeBegun        DHCP has begun an exchange: kStarted
//   CableReturned        the cable has come back under the DHCP policy, and may lead to another network: kUnstarted
//
// An exchange begins only from kUnstarted. One that ends without a lease leaves the state at kStarted, so that a later
// StartAutoConfig does nothing until the cable returns or the policy is set again, which drops the default interface.
class Ip4ServiceProgress {
 public:
  Ip4ServiceState Get() const { return state_; }

  void DefaultReplaced(bool has_address) {
    state_ = has_address ? Ip4ServiceState::kConfigured : Ip4ServiceState::kUnstarted;
  }
  void AddressConfirmed() { state_ = Ip4ServiceState::kConfigured; }
  void ExchangeBegun() { state_ = Ip4ServiceState::kStarted; }
  void CableReturned() { state_ = Ip4ServiceState::kUnstarted; }

 private:
  Ip4ServiceState state_ = Ip4ServiceState::kUnstarted;
};

// What a setter of an item did. A value that the item has already changes nothing, and is announced, but is stored
// only if the variable lags behind.
enum class Ip4Change : UINT8 { kMade, kNone };

// What the configuration protocol uses of its service beyond its own record.
class Ip4ConfigHost {
 public:
  // ip/'s record to read (the default interface and routes), and the changes that config/ makes to it: a lease's
  // router, the gateways, and the reassembly that a new policy empties.
  virtual Ip4IpOps Ip() = 0;
  // link/'s record to read (the controller, the image and the card's mode), and the interfaces to make.
  virtual Ip4LinkOps Link() = 0;
  // Replaces the default interface and routes, and takes along the children that use them. A failure changes nothing.
  virtual Result<void> ReplaceDefaults(Shared<Ip4LinkInterface> interface, Ip4RtTable routes) = 0;

 protected:
  ~Ip4ConfigHost() = default;
};

// What config/ keeps for a service.
struct Ip4Config2Data {
  static constexpr UINT32 kSignature = 0x32435049;  // "IPC2"

  explicit Ip4Config2Data(Ip4ConfigHost& host);
  Ip4Config2Data(const Ip4Config2Data&) = delete;
  Ip4Config2Data& operator=(const Ip4Config2Data&) = delete;
  ~Ip4Config2Data();

  // For each call of a member.
  DriverCall Enter() const;

  // Takes the lowest number that no other interface of the image has. Until then the number is 0.
  Result<void> TakeIfIndex();

  AddressList Gateways() const;
  AddressList DnsServers() const;

  UINT32 Signature = kSignature;
  Served<EFI_IP4_CONFIG2_PROTOCOL, Ip4Config2Data> Protocol;
  Ip4ConfigHost& Host;
  // It names the variable of the stored settings.
  String MacText;
  Ip4ServiceProgress State;
  // The number in the interface's name: the lowest that was free.
  UINT16 IfIndex = 0;

  EFI_IP4_CONFIG2_POLICY Policy = Ip4Config2PolicyStatic;
  Ip4Config2DataItem DataItem[Ip4Config2DataTypeMaximum];
  // The variable could not be written, and lags behind the items.
  bool IsUnsaved = false;

  // For the length of an exchange.
  Service<EFI_DHCP4_PROTOCOL> Dhcp4;
  Event Dhcp4Event;
  // While the controller has no DHCP service.
  Event Dhcp4SbNotifyEvent;
  // An exchange has succeeded at some time.
  bool DhcpSuccess = false;

  Ip4SetupFormInfo FormInfo;
};

// Reads the interface's variable, or else makes it.
Result<Ip4Settings> Ip4Cfg2LoadSettings(Ip4Config2Data& config);
// Applies the stored settings, passing over those that the protocol refuses or can't apply now. Fails only for want
// of memory.
Result<void> Ip4Cfg2Replay(Ip4Config2Data& config, const Ip4Settings& settings);

// Gives the default interface an address, with routes to its subnet and through the gateways of the settings.
Result<void> Ip4Cfg2SetDefaultAddress(Ip4Config2Data& config, Ip4Address address, Ip4Address mask);
// Leaves the service without a default address.
Result<void> Ip4Cfg2DropDefaults(Ip4Config2Data& config);
// Neither announces nor stores them. No change if they are those that it has, in whatever order.
Result<Ip4Change> Ip4Cfg2SetDnsWorker(Ip4Config2Data& config, ByteSpan addresses);

// Leaves the interface without a gateway, which the protocol has no way to ask for.
Result<void> Ip4Cfg2ClearGateways(Ip4Config2Data& config);

}  // namespace netquad
